// SPDX-License-Identifier: MIT
// What the X11 watchers of bench/ share: a monotonic clock, an X error handler that lets them go
// on, and the end of the program they started.
#pragma once

#include <X11/Xlib.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>

namespace WatchCommon {

inline std::int64_t NowMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 +
           static_cast<std::int64_t>(now.tv_nsec) / 1'000;
}

// A window can be destroyed between an event and our look at its properties; that is not an error
// of ours, and Xlib's default handler would end the watcher.
inline int IgnoreXError(Display * /*display*/, XErrorEvent * /*error*/)
{
    return 0;
}

// Ends the program: SIGTERM (and SIGCONT, should it be stopped), SIGKILL after two seconds, then
// reaps it.
inline void EndProgram(pid_t pid)
{
    kill(pid, SIGTERM);
    kill(pid, SIGCONT);
    const std::int64_t deadline = NowMicroseconds() + 2'000'000;
    int status = 0;
    while (NowMicroseconds() < deadline) {
        const pid_t waited = waitpid(pid, &status, WNOHANG);
        if (waited == pid || (waited < 0 && errno != EINTR)) {
            return;
        }
        usleep(2'000);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace WatchCommon
