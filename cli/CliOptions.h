// SPDX-License-Identifier: MIT
// The command line of quorvane-cli: its options, their bounds and a small parser that behaves
// like getopt_long. It is our own rather than the C library's because it also reads pwgen's
// LENGTH and COUNT operands with their own checks, gives every error as one exact line of its
// own (getopt prints its messages in the C library's words and the user's language), and builds
// with MSVC, whose C library has no getopt (MinGW's has).
#pragma once

#include "CommonMethods.h"
#include "PasswordRules.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace QuorvaneCli {

inline constexpr std::string_view kProgramName = "quorvane-cli";

// The length takes the window's bounds and default (CommonMethods::kMinLength ...); the count is
// ours.
inline constexpr std::int32_t kMinCount = 1;
inline constexpr std::int32_t kMaxCount = 1000000;
inline constexpr std::int32_t kDefaultCount = 1;

// Exit statuses.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1; // standard output could not be written, or no random source
inline constexpr int kExitUsage = 2;   // bad options: nothing was written to standard output
// Standard output is a pipe whose reader has gone: the status a shell shows for a process that
// SIGPIPE ended. Run returns it without a message; main ends the process by that signal where
// there is one, as seq and yes end.
inline constexpr int kExitClosedPipe = 141;

struct TCliOptions {
    std::int32_t Length = CommonMethods::kDefaultLength;
    std::int32_t Count = kDefaultCount;
    bool Strength = false;
    QuorvaneCore::TPasswordRules Rules; // the characters, as the composer takes them

    bool operator==(const TCliOptions &) const = default;
};

enum class TCliAction { Generate, ShowHelp, ShowVersion, Fail };

struct TParsedArguments {
    TCliAction Action = TCliAction::Generate;
    TCliOptions Options;
    std::string Error; // one line without its newline, set only when Action is Fail
};

// Parses the arguments that follow the program name. Options are read in order: the last of a
// repeated option wins, the first error ends the parse, and --help or --version ends it too, so
// anything after them is not looked at. A value follows its option as the next argument or joined
// to it ("-l16", "--length=16"); short flags combine ("-nsu", "-nl16"); "--" ends the options.
// Long options are spelled out in full. A number is a whole number in ASCII digits with an
// optional sign (a leading "+" as the window's length field lets it be typed), then checked
// against its bounds; a fraction, an exponent or a space, which that field rounds or ignores in a
// paste, is an error. Up to two operands, as pwgen takes them, give the length and the count; the
// length or the count given both by an option and by an operand is an error.
TParsedArguments ParseArguments(std::span<const std::string_view> arguments);

// The text of --help and of --version, each ending in a newline.
std::string HelpText();
std::string VersionText();

} // namespace QuorvaneCli
