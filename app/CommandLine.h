// SPDX-License-Identifier: MIT
// The window program's command line: --help and --version, which need no display, and Qt's own
// options, which the application object takes out of the arguments itself. Anything else is
// refused before a connection to the display is tried.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace CommandLine {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitUsage = 2; // a bad option: the window is not opened

enum class TAction { Run, ShowHelp, ShowVersion, Fail };

struct TCheckedArguments {
    TAction Action = TAction::Run;
    std::string Error; // one line without its newline, set only when Action is Fail
};

// What an argument that is not an option means. Windows passes the file that is dropped on a
// program, or that the program is chosen to open, as such an argument; the window reads no file
// and opens all the same.
enum class TOperands { Refused, Ignored };
#ifdef _WIN32
inline constexpr TOperands kPlatformOperands = TOperands::Ignored;
#else
inline constexpr TOperands kPlatformOperands = TOperands::Refused;
#endif

// Checks the arguments that follow the program name. Qt's options are accepted as Qt reads
// them (one dash or two, a value as the next argument, -style=NAME and -stylesheet=FILE
// joined); --help or --version ends the check, and the first unknown option, missing value or
// refused operand fails it.
[[nodiscard]] TCheckedArguments CheckArguments(std::span<const std::string_view> arguments,
                                               TOperands operands = kPlatformOperands);

// The text of --help and of --version, each ending in a newline.
[[nodiscard]] std::string HelpText();
[[nodiscard]] std::string VersionText();

// Runs the check on main's arguments and does what it says: prints the help or the version on
// standard output, or the error on standard error. Returns the exit status when the program is
// to end there, nothing when the window is to be opened. On Windows the window program has no
// console of its own: the text goes to the standard handles its parent gave it, else to the
// console of the parent; with neither, no one would see the text, and the window opens.
[[nodiscard]] std::optional<int> HandleBeforeStart(int argc, const char *const *argv);

} // namespace CommandLine
