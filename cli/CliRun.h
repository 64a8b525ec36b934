// What quorvane-cli does once the process is set up: read the options, then write the help, the
// version or the passwords.
#pragma once

#include "CliOptions.h"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace QuorvaneCli {

// The strength of every password the options give, as one line without its newline:
// "71.45 bits per password (12 characters from a pool of 62)".
std::string StrengthText(const TCliOptions &options);

// Parses the arguments that follow the program name and acts on them, writing passwords, help
// and version to out and errors and the strength to err. Every argument is checked before
// anything is written to out. Returns the exit status: kExitSuccess, kExitUsage for bad options
// (with one line on err and nothing on out) or kExitFailure when out cannot be written or no
// password can be drawn (with one line on err).
int Run(std::span<const std::string_view> arguments, std::FILE *out, std::FILE *err);

} // namespace QuorvaneCli
