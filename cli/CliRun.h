// SPDX-License-Identifier: MIT
// What quorvane-cli does once the process is set up: read the options, then write the help, the
// version or the passwords.
#pragma once

#include "CliOptions.h"

#include "PasswordRules.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace QuorvaneCli {

// One line naming why the composer's rules allow no password of this length ("quorvane-cli: the
// excluded characters leave no digits"), or empty when they allow some.
std::string RulesError(const QuorvaneCore::TComposer &composer, std::int32_t length);

// The strength of every password of this length, in whole bits rounded down, as one line
// without its newline: "71 bits per password (12 characters from a pool of 62)". The rules must
// pass RulesError.
std::string StrengthText(const QuorvaneCore::TComposer &composer, std::int32_t length);

// Parses the arguments that follow the program name and acts on them, writing passwords, help
// and version to out and errors and the strength to err. Every argument is checked before
// anything is written to out. Returns the exit status: kExitSuccess, kExitUsage for bad options
// (with one line on err and nothing on out), kExitFailure when out cannot be written or no
// password can be drawn (with one line on err), or kExitClosedPipe, silently, when out is a pipe
// that no one reads any more.
int Run(std::span<const std::string_view> arguments, std::FILE *out, std::FILE *err);

} // namespace QuorvaneCli
