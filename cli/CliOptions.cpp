#include "CliOptions.h"

#include <array>
#include <cstddef>
#include <optional>

#ifndef QUORVANE_VERSION
#error "QUORVANE_VERSION must be defined by the build from the project version"
#endif

namespace QuorvaneCli {

namespace {

enum class TOptionId { Length, Numbers, Symbols, UppercaseOnly, Count, Strength, Help, Version };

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

// The argument as the user typed it, in quotes, with control characters escaped so the error
// message stays on one line.
std::string Quoted(std::string_view text)
{
    constexpr std::string_view hex = "0123456789abcdef";
    std::string quoted = "'";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            quoted += "\\x";
            quoted += hex[byte >> 4U];
            quoted += hex[byte & 0x0fU];
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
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

// Decimal digits only: no sign, no spaces, nothing after the number. Values beyond max are
// refused as soon as they pass it, so numbers too long for any integer type cannot wrap.
std::optional<std::int32_t> ParseBounded(std::string_view text, std::int32_t min, std::int32_t max)
{
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        if (value > max) {
            return std::nullopt;
        }
    }
    if (value < min) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

class TParser {
public:
    explicit TParser(std::span<const std::string_view> arguments) : Arguments(arguments) {}

    TParsedArguments Parse()
    {
        bool optionsEnded = false;
        for (Next = 0; Next < Arguments.size() && Result.Action == TCliAction::Generate;) {
            const std::string_view argument = Arguments[Next++];
            if (!optionsEnded && argument == "--") {
                optionsEnded = true;
            } else if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
                Fail("unexpected argument " + Quoted(argument) + " (see --help)");
            } else if (argument.starts_with("--")) {
                ParseLong(argument.substr(2));
            } else {
                ParseShortCluster(argument.substr(1));
            }
        }
        return Result;
    }

private:
    void Fail(const std::string &message)
    {
        Result.Action = TCliAction::Fail;
        Result.Error = ErrorLine(message);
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
        for (std::size_t i = 0; i < letters.size() && Result.Action == TCliAction::Generate; ++i) {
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

    std::optional<std::string_view> TakeNextArgument()
    {
        if (Next < Arguments.size()) {
            return Arguments[Next++];
        }
        return std::nullopt;
    }

    void Apply(const TOptionSpec &spec, const std::string &spelled,
               std::optional<std::string_view> value)
    {
        switch (spec.Id) {
        case TOptionId::Length:
            SetNumber(Result.Options.Length, spelled, value, kMinLength, kMaxLength);
            break;
        case TOptionId::Count:
            SetNumber(Result.Options.Count, spelled, value, kMinCount, kMaxCount);
            break;
        case TOptionId::Numbers:
            Result.Options.IncludeNumbers = true;
            break;
        case TOptionId::Symbols:
            Result.Options.IncludeSymbols = true;
            break;
        case TOptionId::UppercaseOnly:
            Result.Options.UppercaseOnly = true;
            break;
        case TOptionId::Strength:
            Result.Options.Strength = true;
            break;
        case TOptionId::Help:
            Result.Action = TCliAction::ShowHelp;
            break;
        case TOptionId::Version:
            Result.Action = TCliAction::ShowVersion;
            break;
        }
    }

    void SetNumber(std::int32_t &target, const std::string &spelled,
                   std::optional<std::string_view> value, std::int32_t min, std::int32_t max)
    {
        if (!value) {
            Fail("option " + Quoted(spelled) + " needs a value: " + RangeText(min, max));
            return;
        }
        const auto number = ParseBounded(*value, min, max);
        if (!number) {
            Fail("option " + Quoted(spelled) + " takes " + RangeText(min, max) + ", not " +
                 Quoted(*value));
            return;
        }
        target = *number;
    }

    std::span<const std::string_view> Arguments;
    std::size_t Next = 0;
    TParsedArguments Result;
};

} // namespace

TParsedArguments ParseArguments(std::span<const std::string_view> arguments)
{
    return TParser(arguments).Parse();
}

std::string HelpText()
{
    return R"(Usage: quorvane-cli [OPTION]...
Print random passwords, one per line, each character drawn uniformly from the
operating system's cryptographic random source. Nothing else goes to standard
output.

  -l, --length N        characters per password, 6 to 60 (default 12)
  -n, --numbers         add the digits 0-9 to the letters
  -s, --symbols         add the symbols !@#$%^*?+=-
  -u, --uppercase-only  letters A-Z only, instead of a-z and A-Z
  -c, --count N         number of passwords, 1 to 1000000 (default 1)
      --strength        print the strength of the passwords to standard error
  -h, --help            print this help and exit
      --version         print the version and exit

A value follows its option as the next argument (-l 16, --length 16) or joined
to it (-l16, --length=16). Single-letter options combine: -nsl16 is -n -s -l 16.
Long options are spelled in full. When an option is repeated, the last one wins.

The strength is length x log2(pool size) bits, the same for every password of a
run, so --strength prints one line before the passwords, for example:
  71.45 bits per password (12 characters from a pool of 62)

Exit status: 0 on success, 1 when standard output cannot be written, 2 for a bad
option or value (then nothing is written to standard output).
)";
}

std::string VersionText()
{
    return std::string(kProgramName) + " " + QUORVANE_VERSION + "\n";
}

} // namespace QuorvaneCli
