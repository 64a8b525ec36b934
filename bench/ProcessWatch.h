// SPDX-License-Identifier: MIT
// What the watchers of bench/ share whatever the display: their command line, a monotonic clock,
// the start and end of the program they watch, and its peak resident memory read while it is
// stopped.
#pragma once

#include "CommandOptions.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace WatchCommon {

// [--title TITLE] [--timeout-ms N] [--stderr FILE] -- PROGRAM [ARGUMENT...]
struct Options {
    std::optional<std::string> title;
    std::int64_t timeoutMs = 20'000;
    std::string stderrPath = "/dev/null";
    std::vector<char *> command;
};

// Reads the command line above, --title only where `withTitle`; nothing when it is not that.
inline std::optional<Options> ParseOptions(int argc, char **argv, bool withTitle)
{
    Options options;
    const auto take = [&options](std::string_view name, std::string_view value) {
        if (name == "title") {
            options.title = std::string(value);
            return true;
        }
        if (name == "stderr") {
            options.stderrPath = std::string(value);
            return true;
        }
        return CommandOptions::ParseWhole<std::int64_t>(value, 1, options.timeoutMs);
    };
    auto command = withTitle
                       ? CommandOptions::Parse(argc, argv, {"title", "stderr", "timeout-ms"}, take)
                       : CommandOptions::Parse(argc, argv, {"stderr", "timeout-ms"}, take);
    if (!command) {
        return std::nullopt;
    }
    options.command = std::move(*command);
    return options;
}

inline std::int64_t NowMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 +
           static_cast<std::int64_t>(now.tv_nsec) / 1'000;
}

// Starts the program (`command`: its words, then a null pointer) with standard input and output
// on /dev/null and standard error on `stderrFd`. Returns 0, or posix_spawnp's error.
inline int StartProgram(const std::vector<char *> &command, int stderrFd, pid_t &pid)
{
    posix_spawn_file_actions_t files{};
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&files, stderrFd, STDERR_FILENO);
    const int error = posix_spawnp(&pid, command.front(), &files, nullptr, command.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return error;
}

// The same with standard error appended to the file `stderrPath`.
inline int StartProgram(const std::vector<char *> &command, const std::string &stderrPath,
                        pid_t &pid)
{
    const int file = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (file < 0) {
        return errno;
    }
    const int error = StartProgram(command, file, pid);
    close(file);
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

inline std::optional<long long> PeakResidentKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    constexpr std::string_view kKey = "VmHWM:";
    while (std::getline(status, line)) {
        if (line.compare(0, kKey.size(), kKey) != 0) {
            continue;
        }
        const auto first = line.find_first_of("0123456789");
        if (first == std::string::npos) {
            return std::nullopt;
        }
        long long kib = 0;
        const char *begin = line.data() + first;
        if (std::from_chars(begin, line.data() + line.size(), kib).ec != std::errc{}) {
            return std::nullopt;
        }
        return kib;
    }
    return std::nullopt;
}

// Stops the program, calls `read` while it is stopped and lets it go on. False when it is no
// longer running.
template <typename Read> bool WhileStopped(pid_t pid, Read read)
{
    kill(pid, SIGSTOP);
    int status = 0;
    while (waitpid(pid, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    if (!WIFSTOPPED(status)) {
        return false;
    }
    read();
    kill(pid, SIGCONT);
    return true;
}

// The program's VmHWM, read while it is stopped. Nothing when it is no longer running.
inline std::optional<long long> PeakWhileStopped(pid_t pid)
{
    std::optional<long long> peak;
    if (!WhileStopped(pid, [&] { peak = PeakResidentKib(pid); })) {
        return std::nullopt;
    }
    return peak;
}

} // namespace WatchCommon
