// SPDX-License-Identifier: MIT
#include "CliOptions.h"

#include "UserText.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#ifndef QUORVANE_VERSION
#error "QUORVANE_VERSION must be defined by the build from the project version"
#endif

namespace QuorvaneCli {

namespace {

using UserText::Quoted;

enum class TOptionId {
    Length,
    Numbers,
    Symbols,
    UppercaseOnly,
    EveryClass,
    ExcludeSimilar,
    Exclude,
    Count,
    Strength,
    Help,
    Version
};

struct TOptionSpec {
    char Short; // '\0' when the option has only a long form
    std::string_view Long;
    TOptionId Id;
    bool TakesValue;
};

constexpr std::array kOptions = {
    TOptionSpec{'l', "length", TOptionId::Length, true},
    TOptionSpec{'n', "numbers", TOptionId::Numbers, false},
    TOptionSpec{'s', "symbols", TOptionId::Symbols, false},
    TOptionSpec{'u', "uppercase-only", TOptionId::UppercaseOnly, false},
    TOptionSpec{'e', "every-class", TOptionId::EveryClass, false},
    TOptionSpec{'B', "exclude-similar", TOptionId::ExcludeSimilar, false},
    TOptionSpec{'x', "exclude", TOptionId::Exclude, true},
    TOptionSpec{'c', "count", TOptionId::Count, true},
    TOptionSpec{'\0', "strength", TOptionId::Strength, false},
    TOptionSpec{'h', "help", TOptionId::Help, false},
    TOptionSpec{'\0', "version", TOptionId::Version, false},
};

const TOptionSpec *FindShort(char name)
{
    for (const auto &spec : kOptions) {
        if (spec.Short != '\0' && spec.Short == name) {
            return &spec;
        }
    }
    return nullptr;
}

const TOptionSpec *FindLong(std::string_view name)
{
    for (const auto &spec : kOptions) {
        if (spec.Long == name) {
            return &spec;
        }
    }
    return nullptr;
}

std::string ErrorLine(std::string_view message)
{
    std::string line(kProgramName);
    line += ": ";
    line += message;
    return line;
}

std::string RangeText(std::int32_t min, std::int32_t max)
{
    return "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
}

// A whole number in ASCII digits with an optional sign, within min..max: "12.7", " 12" and "1e1"
// are refused, where the window's length field would round a paste of them. Numbers too long for
// any integer type saturate, so they cannot wrap into the range.
std::optional<std::int32_t> ParseBounded(std::string_view text, std::int32_t min, std::int32_t max)
{
    const auto number = UserText::ParseWholeNumber(text);
    if (!number || *number < min || *number > max) {
        return std::nullopt;
    }
    return number;
}

class TParser {
public:
    explicit TParser(std::span<const std::string_view> arguments) : arguments_(arguments) {}

    TParsedArguments Parse()
    {
        bool optionsEnded = false;
        for (next_ = 0; next_ < arguments_.size() && result_.Action == TCliAction::Generate;) {
            const std::string_view argument = arguments_[next_++];
            if (!optionsEnded && argument == "--") {
                optionsEnded = true;
            } else if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
                ParseOperand(argument);
            } else if (argument.starts_with("--")) {
                ParseLong(argument.substr(2));
            } else {
                ParseShortCluster(argument.substr(1));
            }
        }
        return result_;
    }

private:
    void Fail(const std::string &message)
    {
        result_.Action = TCliAction::Fail;
        result_.Error = ErrorLine(message);
    }

    // "name" or "name=value", after the two dashes.
    void ParseLong(std::string_view body)
    {
        const auto equals = body.find('=');
        const std::string spelled = "--" + std::string(body.substr(0, equals));
        const TOptionSpec *spec = FindLong(body.substr(0, equals));
        if (spec == nullptr) {
            Fail("unknown option " + Quoted(spelled) + " (see --help)");
        } else if (!spec->TakesValue) {
            if (equals != std::string_view::npos) {
                Fail("option " + Quoted(spelled) + " takes no value");
            } else {
                Apply(*spec, spelled, {});
            }
        } else if (equals != std::string_view::npos) {
            Apply(*spec, spelled, body.substr(equals + 1));
        } else {
            Apply(*spec, spelled, TakeNextArgument());
        }
    }

    // One or more single-letter options after one dash. The first one that takes a value takes
    // the rest of the argument, or the next argument when nothing is left.
    void ParseShortCluster(std::string_view letters)
    {
        for (std::size_t i = 0; i < letters.size() && result_.Action == TCliAction::Generate; ++i) {
            const TOptionSpec *spec = FindShort(letters[i]);
            if (spec == nullptr) {
                // A byte outside ASCII starts a multi-byte character: name the whole argument
                // rather than half a character.
                const auto byte = static_cast<unsigned char>(letters[i]);
                const std::string named = byte < 0x80 ? "-" + std::string(1, letters[i])
                                                      : "-" + std::string(letters.substr(i));
                Fail("unknown option " + Quoted(named) + " (see --help)");
                return;
            }
            const std::string spelled = "-" + std::string(1, spec->Short);
            if (spec->TakesValue) {
                const auto rest = letters.substr(i + 1);
                Apply(*spec, spelled, rest.empty() ? TakeNextArgument() : rest);
                return;
            }
            Apply(*spec, spelled, {});
        }
    }

    // The first operand is the length, the second the count, as pwgen reads them.
    void ParseOperand(std::string_view argument)
    {
        const std::size_t position = operands_++;
        if (position == 0) {
            SetFromOperand(lengthGiven_, result_.Options.Length, "length", argument,
                           CommonMethods::kMinLength, CommonMethods::kMaxLength);
        } else if (position == 1) {
            SetFromOperand(countGiven_, result_.Options.Count, "count", argument, kMinCount,
                           kMaxCount);
        } else {
            Fail("unexpected argument " + Quoted(argument) + " (see --help)");
        }
    }

    void SetFromOperand(std::optional<std::string> &givenBy, std::int32_t &target,
                        std::string_view what, std::string_view argument, std::int32_t min,
                        std::int32_t max)
    {
        if (givenBy) {
            Fail(TwiceText(what, *givenBy));
            return;
        }
        const auto number = ParseBounded(argument, min, max);
        if (!number) {
            Fail("the " + std::string(what) + " argument takes " + RangeText(min, max) + ", not " +
                 Quoted(argument));
            return;
        }
        target = *number;
        givenBy = std::string();
    }

    // givenBy names the option that gave it, or is empty for the operand.
    static std::string TwiceText(std::string_view what, const std::string &option)
    {
        return "the " + std::string(what) + " is given both by " + Quoted(option) +
               " and as an argument; give it one way";
    }

    std::optional<std::string_view> TakeNextArgument()
    {
        if (next_ < arguments_.size()) {
            return arguments_[next_++];
        }
        return std::nullopt;
    }

    void Apply(const TOptionSpec &spec, const std::string &spelled,
               std::optional<std::string_view> value)
    {
        switch (spec.Id) {
        case TOptionId::Length:
            SetByOption(lengthGiven_, result_.Options.Length, "length", spelled, value,
                        CommonMethods::kMinLength, CommonMethods::kMaxLength);
            break;
        case TOptionId::Count:
            SetByOption(countGiven_, result_.Options.Count, "count", spelled, value, kMinCount,
                        kMaxCount);
            break;
        case TOptionId::EveryClass:
            result_.Options.Rules.EveryClass = true;
            break;
        case TOptionId::ExcludeSimilar:
            result_.Options.Rules.ExcludeSimilar = true;
            break;
        case TOptionId::Exclude:
            if (!value) {
                Fail("option " + Quoted(spelled) + " needs a value: the characters to leave out");
            } else {
                result_.Options.Rules.Exclude = std::string(*value);
            }
            break;
        case TOptionId::Numbers:
            result_.Options.Rules.IncludeNumbers = true;
            break;
        case TOptionId::Symbols:
            result_.Options.Rules.IncludeSymbols = true;
            break;
        case TOptionId::UppercaseOnly:
            result_.Options.Rules.UppercaseOnly = true;
            break;
        case TOptionId::Strength:
            result_.Options.Strength = true;
            break;
        case TOptionId::Help:
            result_.Action = TCliAction::ShowHelp;
            break;
        case TOptionId::Version:
            result_.Action = TCliAction::ShowVersion;
            break;
        }
    }

    void SetByOption(std::optional<std::string> &givenBy, std::int32_t &target,
                     std::string_view what, const std::string &spelled,
                     std::optional<std::string_view> value, std::int32_t min, std::int32_t max)
    {
        if (givenBy && givenBy->empty()) {
            Fail(TwiceText(what, spelled));
            return;
        }
        if (SetNumber(target, spelled, value, min, max)) {
            givenBy = spelled;
        }
    }

    bool SetNumber(std::int32_t &target, const std::string &spelled,
                   std::optional<std::string_view> value, std::int32_t min, std::int32_t max)
    {
        if (!value) {
            Fail("option " + Quoted(spelled) + " needs a value: " + RangeText(min, max));
            return false;
        }
        const auto number = ParseBounded(*value, min, max);
        if (!number) {
            Fail("option " + Quoted(spelled) + " takes " + RangeText(min, max) + ", not " +
                 Quoted(*value));
            return false;
        }
        target = *number;
        return true;
    }

    std::span<const std::string_view> arguments_;
    std::size_t next_ = 0;
    std::size_t operands_ = 0;
    // Who set the length and the count: unset, the spelling of the option, or "" for an operand.
    std::optional<std::string> lengthGiven_;
    std::optional<std::string> countGiven_;
    TParsedArguments result_;
};

} // namespace

TParsedArguments ParseArguments(std::span<const std::string_view> arguments)
{
    return TParser(arguments).Parse();
}

std::string HelpText()
{
    std::string text = R"(Usage: quorvane-cli [OPTION]... [LENGTH [COUNT]]
Print random passwords, one per line, each character drawn uniformly from the
operating system's cryptographic random source. Nothing else goes to standard
output.

  -l, --length N         characters per password, {min} to {max} (default {default})
  -n, --numbers          add the digits 0-9 to the letters
  -s, --symbols          add the symbols !@#$%^*?+=-
  -u, --uppercase-only   letters A-Z only, instead of a-z and A-Z
  -e, --every-class      every password holds at least one character of each
                         class chosen: lower case, upper case, digits, symbols
  -B, --exclude-similar  leave out the look-alike characters I l 1 O 0
  -x, --exclude CHARS    leave out each of the characters in CHARS
  -c, --count N          number of passwords, 1 to 1000000 (default 1)
      --strength         print the strength of the passwords to standard error
  -h, --help             print this help and exit
      --version          print the version and exit

As with pwgen, LENGTH and COUNT may be given as arguments: quorvane-cli 16 5 is
quorvane-cli -l 16 -c 5. Giving one both ways is an error.

A value follows its option as the next argument (-l 16, --length 16) or joined
to it (-l16, --length=16). Single-letter options combine: -nsl16 is -n -s -l 16.
Long options are spelled in full. When an option is repeated, the last one wins.
The length and the count are whole numbers in plain digits: 12.7, 1e1 or a
space around the number is an error.

With --every-class a password that lacks a class is drawn again as a whole, so
every password that holds them all is equally likely. Leaving out every
character of a chosen class, by -B or -x, is an error.

The strength is log2 of the number of passwords the options allow, in whole
bits rounded down: length x log2(pool size), less with --every-class. It is the
same for every password of a run, so --strength prints one line before the
passwords, for example:
  71 bits per password (12 characters from a pool of 62)

Exit status: 0 on success, 1 when standard output cannot be written, 2 for a bad
option or value (then nothing is written to standard output). When the reader
of a pipe goes away, the program ends quietly: by SIGPIPE, as seq and yes do,
or on Windows with status 141.
)";
    // The length's bounds and default are the window's, filled in where the text names them.
    for (const auto &[placeholder, value] :
         {std::pair<std::string_view, std::int32_t>{"{min}", CommonMethods::kMinLength},
          std::pair<std::string_view, std::int32_t>{"{max}", CommonMethods::kMaxLength},
          std::pair<std::string_view, std::int32_t>{"{default}", CommonMethods::kDefaultLength}}) {
        text.replace(text.find(placeholder), placeholder.size(), std::to_string(value));
    }
    return text;
}

std::string VersionText()
{
    return std::string(kProgramName) + " (Quorvane) " + QUORVANE_VERSION + R"(
Copyright (c) 2026 The Quorvane developers
License MIT: <https://opensource.org/license/mit>
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)";
}

} // namespace QuorvaneCli
