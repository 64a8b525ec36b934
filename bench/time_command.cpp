// SPDX-License-Identifier: MIT
// Times a whole command, start to exit, with its standard output thrown away.
//
//   bench_time_command [--runs N] [--warmup N] -- PROGRAM [ARGUMENT...]
//
// Runs the command N times (5 by default) after the warm-up runs (1 by default) and prints
// "runs=N median_us=X min_us=Y". Standard error stays the caller's. A run that fails to start or
// exits with anything but 0 ends the timing with status 1. Times come from CLOCK_MONOTONIC.
#include "CommandOptions.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

std::int64_t NowNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 +
           static_cast<std::int64_t>(now.tv_nsec);
}

struct Options {
    int runs = 5;
    int warmup = 1;
    std::vector<char *> command;
};

std::optional<Options> ParseOptions(int argc, char **argv)
{
    Options options;
    const auto take = [&options](std::string_view name, std::string_view value) {
        return name == "runs" ? CommandOptions::ParseWhole(value, 1, options.runs)
                              : CommandOptions::ParseWhole(value, 0, options.warmup);
    };
    auto command = CommandOptions::Parse(argc, argv, {"runs", "warmup"}, take);
    if (!command) {
        return std::nullopt;
    }
    options.command = std::move(*command);
    return options;
}

// One run of the command; its duration in nanoseconds, or nothing when it failed.
std::optional<std::int64_t> RunOnce(const Options &options)
{
    posix_spawn_file_actions_t files{};
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t pid = 0;
    const std::int64_t started = NowNanoseconds();
    const int spawnError = posix_spawnp(&pid, options.command.front(), &files, nullptr,
                                        options.command.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawnError != 0) {
        std::cerr << "bench_time_command: cannot start " << options.command.front() << ": "
                  << std::strerror(spawnError) << '\n';
        return std::nullopt;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            std::cerr << "bench_time_command: waitpid: " << std::strerror(errno) << '\n';
            return std::nullopt;
        }
    }
    const std::int64_t ended = NowNanoseconds();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "bench_time_command: " << options.command.front() << " failed (wait status "
                  << status << ")\n";
        return std::nullopt;
    }
    return ended - started;
}

} // namespace

int main(int argc, char *argv[])
{
    const auto options = ParseOptions(argc, argv);
    if (!options) {
        std::cerr << "usage: bench_time_command [--runs N] [--warmup N] -- PROGRAM [ARGUMENT...]\n";
        return 2;
    }

    for (int i = 0; i < options->warmup; ++i) {
        if (!RunOnce(*options)) {
            return 1;
        }
    }
    std::vector<std::int64_t> times;
    for (int i = 0; i < options->runs; ++i) {
        const auto time = RunOnce(*options);
        if (!time) {
            return 1;
        }
        times.push_back(*time);
    }

    std::sort(times.begin(), times.end());
    const std::size_t middle = times.size() / 2;
    const double median = times.size() % 2 == 1
                              ? static_cast<double>(times[middle])
                              : static_cast<double>(times[middle - 1] + times[middle]) / 2.0;
    std::printf("runs=%zu median_us=%.1f min_us=%.1f\n", times.size(), median / 1'000.0,
                static_cast<double>(times.front()) / 1'000.0);
    return 0;
}
