// SPDX-License-Identifier: MIT
// The command lines of the program launchers in bench/: long options that each take a value,
// then "--" and the program to start with its arguments,
//
//   bench_TOOL [--NAME VALUE | --NAME=VALUE]... -- PROGRAM [ARGUMENT...]
//
// read with libc's getopt_long (POSIX systems only, as the launchers are).
#pragma once

#include <getopt.h>

#include <charconv>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace CommandOptions {

// Reads the options named in `names` (without their "--") and hands each, with its value, to
// `take`, which returns false for a value it cannot use. Returns the program and its arguments
// with a null pointer after them, ready for posix_spawn; nothing when an option is unknown,
// lacks its value or is refused, when "--" is missing or when no program follows it. getopt_long
// itself says on stderr what was wrong with an unknown option or a missing value.
inline std::optional<std::vector<char *>>
Parse(int argc, char **argv, std::initializer_list<const char *> names,
      const std::function<bool(std::string_view name, std::string_view value)> &take)
{
    std::vector<option> table;
    table.reserve(names.size() + 1);
    int index = 0;
    for (const char *name : names) {
        table.push_back({name, required_argument, nullptr, index++});
    }
    table.push_back({});

    optind = 1;
    for (;;) {
        const int before = optind;
        // "+": stop at the first word that is not an option, never reorder the program's words.
        const int found = getopt_long(argc, argv, "+", table.data(), nullptr);
        if (found == -1) {
            // The options end at a "--", which getopt_long steps over (and only over it). A
            // command line without one is refused, as the usage line asks for it.
            const bool separated = optind == before + 1 && std::strcmp(argv[before], "--") == 0;
            if (!separated || optind >= argc) {
                return std::nullopt;
            }
            break;
        }
        if (found < 0 || found >= index ||
            !take(table[static_cast<std::size_t>(found)].name, optarg)) {
            return std::nullopt;
        }
    }
    std::vector<char *> command(argv + optind, argv + argc);
    command.push_back(nullptr);
    return command;
}

// A whole number of at least `minimum`, the whole of `text`.
template <typename Number> bool ParseWhole(std::string_view text, Number minimum, Number &value)
{
    Number parsed{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || parsed < minimum) {
        return false;
    }
    value = parsed;
    return true;
}

} // namespace CommandOptions
