// SPDX-License-Identifier: MIT
// What the X11 watchers of bench/ share: a monotonic clock, an X error handler that lets them go
// on, and the start and end of the program they watch.
#pragma once

#include <X11/Xlib.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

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

// Starts the program (`command`: its words, then a null pointer) with standard input and output
// on /dev/null and standard error appended to `stderrPath`. Returns 0, or posix_spawnp's error.
inline int StartProgram(const std::vector<char *> &command, const std::string &stderrPath,
                        pid_t &pid)
{
    posix_spawn_file_actions_t files{};
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, stderrPath.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int error = posix_spawnp(&pid, command.front(), &files, nullptr, command.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return error;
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
