// SPDX-License-Identifier: MIT
// The command line of quorvane-cli, called in-process: what each argument list means, the exact
// message and status of every kind of bad input, and the strength line.
#include "CliOptions.h"
#include "CliRun.h"
#include "PasswordRules.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

using namespace QuorvaneCli;

namespace {

struct FileCloser {
    void operator()(std::FILE *file) const { (void)std::fclose(file); }
};
using TFile = std::unique_ptr<std::FILE, FileCloser>;

std::string ReadAll(std::FILE *file)
{
    std::rewind(file);
    std::string text;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
        text.append(buffer.data(), n);
    }
    return text;
}

struct TCaptured {
    int Status = -1;
    std::string Out;
    std::string Err;
};

TCaptured RunCaptured(const std::vector<std::string_view> &arguments)
{
    const TFile out(std::tmpfile());
    const TFile err(std::tmpfile());
    if (!out || !err) {
        ADD_FAILURE() << "tmpfile failed";
        return {};
    }
    TCaptured result;
    result.Status = Run(arguments, out.get(), err.get());
    result.Out = ReadAll(out.get());
    result.Err = ReadAll(err.get());
    return result;
}

TCliOptions With(std::int32_t length, bool numbers, bool symbols, bool upper, std::int32_t count,
                 bool strength = false)
{
    TCliOptions options;
    options.Length = length;
    options.Rules.IncludeNumbers = numbers;
    options.Rules.IncludeSymbols = symbols;
    options.Rules.UppercaseOnly = upper;
    options.Count = count;
    options.Strength = strength;
    return options;
}

// The same with the command line's own choices of characters.
TCliOptions Rules(TCliOptions options, bool every, bool similar, std::string exclude = {})
{
    options.Rules.EveryClass = every;
    options.Rules.ExcludeSimilar = similar;
    options.Rules.Exclude = std::move(exclude);
    return options;
}

// ---------------------------------------------------------------------------------------------
// Argument lists that are accepted.

struct TGoodCase {
    const char *name;
    std::vector<std::string_view> arguments;
    TCliAction action;
    TCliOptions options;
};

void PrintTo(const TGoodCase &c, std::ostream *os)
{
    *os << c.name;
}

const TCliOptions kDefaults = With(12, false, false, false, 1);

const std::vector<TGoodCase> &GoodCases()
{
    using enum TCliAction;
    static const std::vector<TGoodCase> kCases = {
        {"NoArgumentsGiveTheWindowsDefaults", {}, Generate, kDefaults},
        {"ShortFlags", {"-n", "-s", "-u"}, Generate, With(12, true, true, true, 1)},
        {"LongFlags",
         {"--numbers", "--symbols", "--uppercase-only", "--strength"},
         Generate,
         With(12, true, true, true, 1, true)},
        {"EachFlagAlone", {"-s"}, Generate, With(12, false, true, false, 1)},
        {"CombinedShortFlags", {"-un"}, Generate, With(12, true, false, true, 1)},
        {"ShortValuesSeparate",
         {"-l", "16", "-c", "3"},
         Generate,
         With(16, false, false, false, 3)},
        {"ShortValuesJoined", {"-l16", "-c3"}, Generate, With(16, false, false, false, 3)},
        {"LongValuesSeparate",
         {"--length", "60", "--count", "1000000"},
         Generate,
         With(60, false, false, false, 1000000)},
        {"LongValuesWithEquals",
         {"--length=6", "--count=1"},
         Generate,
         With(6, false, false, false, 1)},
        {"ClusterEndsInJoinedValue", {"-nsl20"}, Generate, With(20, true, true, false, 1)},
        {"ClusterEndsInValueOption", {"-uc", "7"}, Generate, With(12, false, false, true, 7)},
        // A leading plus, as the window's length field takes it.
        {"LeadingPlus", {"-l", "+16", "--count=+3"}, Generate, With(16, false, false, false, 3)},
        {"LeadingPlusJoinedAndInOperands",
         {"-c+7", "+20"},
         Generate,
         With(20, false, false, false, 7)},
        {"LeadingZerosAreDecimal",
         {"-l", "008", "-c", "010"},
         Generate,
         With(8, false, false, false, 10)},
        {"LastRepeatWins",
         {"-l", "8", "--length=9", "-c2", "-c", "4"},
         Generate,
         With(9, false, false, false, 4)},
        {"DoubleDashEndsOptions", {"-n", "--"}, Generate, With(12, true, false, false, 1)},
        {"EveryClassShort", {"-e"}, Generate, Rules(kDefaults, true, false)},
        {"EveryClassLong",
         {"--every-class", "-ns"},
         Generate,
         Rules(With(12, true, true, false, 1), true, false)},
        {"ExcludeSimilarShort", {"-B"}, Generate, Rules(kDefaults, false, true)},
        {"ExcludeSimilarLong", {"--exclude-similar"}, Generate, Rules(kDefaults, false, true)},
        {"ExcludeSeparate", {"-x", "abc"}, Generate, Rules(kDefaults, false, false, "abc")},
        {"ExcludeJoined", {"-xabc"}, Generate, Rules(kDefaults, false, false, "abc")},
        {"ExcludeLongWithEquals",
         {"--exclude=a=b"},
         Generate,
         Rules(kDefaults, false, false, "a=b")},
        // As with getopt, the value is the next argument whatever it looks like.
        {"ExcludeTakesADashedValue",
         {"--exclude", "-n"},
         Generate,
         Rules(kDefaults, false, false, "-n")},
        {"ExcludeEmpty", {"-x", ""}, Generate, kDefaults},
        {"ExcludeLastWins", {"-x", "abc", "-xd"}, Generate, Rules(kDefaults, false, false, "d")},
        {"AllNewOptionsInACluster",
         {"-eBnsx!@"},
         Generate,
         Rules(With(12, true, true, false, 1), true, true, "!@")},
        {"LengthOperand", {"16"}, Generate, With(16, false, false, false, 1)},
        {"LengthAndCountOperands", {"16", "5"}, Generate, With(16, false, false, false, 5)},
        {"OperandsAmongOptions",
         {"-n", "20", "-s", "3", "-e"},
         Generate,
         Rules(With(20, true, true, false, 3), true, false)},
        {"CountOptionWithLengthOperand",
         {"-c", "4", "30"},
         Generate,
         With(30, false, false, false, 4)},
        {"OperandAfterDoubleDash", {"-n", "--", "7"}, Generate, With(7, true, false, false, 1)},
        {"OperandsAtTheirBounds",
         {"6", "1000000"},
         Generate,
         With(6, false, false, false, 1000000)},

        {"ShortHelp", {"-h"}, ShowHelp, kDefaults},
        {"LongHelp", {"--help"}, ShowHelp, kDefaults},
        {"Version", {"--version"}, ShowVersion, kDefaults},
        {"HelpInACluster", {"-nh"}, ShowHelp, With(12, true, false, false, 1)},
        {"HelpEndsTheParse", {"--help", "-x", "--length", "75"}, ShowHelp, kDefaults},
        {"VersionEndsTheParse", {"--version", "extra"}, ShowVersion, kDefaults},
    };
    return kCases;
}

class CliAccepts : public ::testing::TestWithParam<TGoodCase> {};

TEST_P(CliAccepts, ActionAndOptions)
{
    const auto &c = GetParam();
    const TParsedArguments parsed = ParseArguments(c.arguments);
    EXPECT_EQ(parsed.Action, c.action);
    EXPECT_EQ(parsed.Error, "");
    if (c.action == TCliAction::Generate) {
        EXPECT_EQ(parsed.Options, c.options);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CliAccepts, ::testing::ValuesIn(GoodCases()),
                         [](const auto &row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------------------------
// Bad input: one exact line on standard error, status 2, nothing on standard output.

struct TBadCase {
    const char *name;
    std::vector<std::string_view> arguments;
    std::string_view message;
};

void PrintTo(const TBadCase &c, std::ostream *os)
{
    *os << c.name;
}

const std::vector<TBadCase> &BadCases()
{
    static const std::vector<TBadCase> kCases = {
        {"LengthAboveRange",
         {"--length", "75"},
         "quorvane-cli: option '--length' takes a whole number from 6 to 60, not '75'"},
        {"LengthBelowRange",
         {"-l", "5"},
         "quorvane-cli: option '-l' takes a whole number from 6 to 60, not '5'"},
        {"LengthJustAboveRange",
         {"-l61"},
         "quorvane-cli: option '-l' takes a whole number from 6 to 60, not '61'"},
        {"LengthNotANumber",
         {"--length", "abc"},
         "quorvane-cli: option '--length' takes a whole number from 6 to 60, not 'abc'"},
        {"LengthTrailingJunk",
         {"--length=12x"},
         "quorvane-cli: option '--length' takes a whole number from 6 to 60, not '12x'"},
        {"LengthEmptyAfterEquals",
         {"--length="},
         "quorvane-cli: option '--length' takes a whole number from 6 to 60, not ''"},
        {"LengthNegative",
         {"-l", "-12"},
         "quorvane-cli: option '-l' takes a whole number from 6 to 60, not '-12'"},
        {"LengthWithTwoSigns",
         {"-l", "+-12"},
         "quorvane-cli: option '-l' takes a whole number from 6 to 60, not '+-12'"},
        {"LengthPlusAlone",
         {"--length=+"},
         "quorvane-cli: option '--length' takes a whole number from 6 to 60, not '+'"},
        {"LengthWithSpace",
         {"-l", " 12"},
         "quorvane-cli: option '-l' takes a whole number from 6 to 60, not ' 12'"},
        {"LengthFraction",
         {"-l", "12.0"},
         "quorvane-cli: option '-l' takes a whole number from 6 to 60, not '12.0'"},
        // The window's length field rounds a paste of these; the command line stays strict.
        {"LengthRoundable",
         {"-l", "12.7"},
         "quorvane-cli: option '-l' takes a whole number from 6 to 60, not '12.7'"},
        {"LengthExponent",
         {"--length=1e1"},
         "quorvane-cli: option '--length' takes a whole number from 6 to 60, not '1e1'"},
        {"LengthSpaceAfterOperand",
         {"30 "},
         "quorvane-cli: the length argument takes a whole number from 6 to 60, not '30 '"},
        // 2^32 + 12: a parser that wraps to 32 bits would read 12.
        {"LengthWrapsIn32Bits",
         {"--length", "4294967308"},
         "quorvane-cli: option '--length' takes a whole number from 6 to 60, not '4294967308'"},
        {"LengthMissingAtEnd",
         {"-n", "--length"},
         "quorvane-cli: option '--length' needs a value: a whole number from 6 to 60"},
        {"LengthMissingInCluster",
         {"-nl"},
         "quorvane-cli: option '-l' needs a value: a whole number from 6 to 60"},
        {"LengthTakesTheNextOptionAsValue",
         {"-l", "--numbers"},
         "quorvane-cli: option '-l' takes a whole number from 6 to 60, not '--numbers'"},
        {"CountZero",
         {"--count", "0"},
         "quorvane-cli: option '--count' takes a whole number from 1 to 1000000, not '0'"},
        {"CountAboveRange",
         {"-c", "1000001"},
         "quorvane-cli: option '-c' takes a whole number from 1 to 1000000, not '1000001'"},
        {"CountOverflow",
         {"--count=99999999999999999999999"},
         "quorvane-cli: option '--count' takes a whole number from 1 to 1000000, not "
         "'99999999999999999999999'"},
        {"CountMissing",
         {"-c"},
         "quorvane-cli: option '-c' needs a value: a whole number from 1 to 1000000"},
        {"UnknownShort", {"-q"}, "quorvane-cli: unknown option '-q' (see --help)"},
        {"UnknownShortInCluster", {"-nsq"}, "quorvane-cli: unknown option '-q' (see --help)"},
        {"ShortOptionsAreCaseSensitive", {"-b"}, "quorvane-cli: unknown option '-b' (see --help)"},
        {"UnknownShortNonAscii",
         {"-\xc3\xa9"},
         "quorvane-cli: unknown option '-\xc3\xa9' (see --help)"},
        {"UnknownLong", {"--lenght", "12"}, "quorvane-cli: unknown option '--lenght' (see --help)"},
        {"UnknownLongWithValue",
         {"--size=12"},
         "quorvane-cli: unknown option '--size' (see --help)"},
        {"AbbreviatedLong", {"--len", "12"}, "quorvane-cli: unknown option '--len' (see --help)"},
        // As with getopt: "-l" takes the rest of the argument as its value.
        {"LongFormWithOneDash",
         {"-length", "12"},
         "quorvane-cli: option '-l' takes a whole number from 6 to 60, not 'ength'"},
        {"FlagGivenAValue", {"--numbers=yes"}, "quorvane-cli: option '--numbers' takes no value"},
        {"ThirdOperand", {"16", "5", "2"}, "quorvane-cli: unexpected argument '2' (see --help)"},
        {"LengthOperandAboveRange",
         {"61"},
         "quorvane-cli: the length argument takes a whole number from 6 to 60, not '61'"},
        {"LengthOperandNotANumber",
         {"-n", "sixteen"},
         "quorvane-cli: the length argument takes a whole number from 6 to 60, not 'sixteen'"},
        {"CountOperandZero",
         {"16", "0"},
         "quorvane-cli: the count argument takes a whole number from 1 to 1000000, not '0'"},
        {"LoneDash",
         {"-"},
         "quorvane-cli: the length argument takes a whole number from 6 to 60, "
         "not '-'"},
        {"EmptyArgument",
         {""},
         "quorvane-cli: the length argument takes a whole number from 6 to 60, not ''"},
        {"OperandAfterDoubleDash",
         {"--", "-n"},
         "quorvane-cli: the length argument takes a whole number from 6 to 60, not '-n'"},
        {"LengthOptionThenOperand",
         {"-l", "8", "9"},
         "quorvane-cli: the length is given both by '-l' and as an argument; give it one way"},
        {"LengthOperandThenOption",
         {"9", "--length=8"},
         "quorvane-cli: the length is given both by '--length' and as an argument; give it one "
         "way"},
        {"CountOptionThenOperand",
         {"--count", "3", "9", "4"},
         "quorvane-cli: the count is given both by '--count' and as an argument; give it one way"},
        {"CountOperandThenOption",
         {"9", "4", "-c3"},
         "quorvane-cli: the count is given both by '-c' and as an argument; give it one way"},
        {"ExcludeMissing",
         {"-n", "--exclude"},
         "quorvane-cli: option '--exclude' needs a value: the characters to leave out"},
        {"ExcludeMissingInCluster",
         {"-Bx"},
         "quorvane-cli: option '-x' needs a value: the characters to leave out"},
        {"EveryClassGivenAValue",
         {"--every-class=yes"},
         "quorvane-cli: option '--every-class' takes no value"},
        {"ExcludeEmptiesDigits",
         {"-n", "-x", "0123456789"},
         "quorvane-cli: the excluded characters leave no digits"},
        {"ExcludeEmptiesSymbols",
         {"-s", "--exclude=!@#$%^*?+=-"},
         "quorvane-cli: the excluded characters leave no symbols"},
        {"ExcludeEmptiesLowerCase",
         {"-x", "abcdefghijklmnopqrstuvwxyz"},
         "quorvane-cli: the excluded characters leave no lower-case letters"},
        {"SimilarAndExcludeEmptyUpperCase",
         {"-B", "-x", "ABCDEFGHJKLMNPQRSTUVWXYZ"},
         "quorvane-cli: the excluded characters leave no upper-case letters"},
        {"ExcludeEmptiesThePool",
         {"-u", "-x", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
         "quorvane-cli: the excluded characters leave nothing to draw from"},
        {"ErrorBeforeHelpWins", {"-q", "--help"}, "quorvane-cli: unknown option '-q' (see --help)"},
        {"FirstErrorWins",
         {"--count", "0", "--length", "75"},
         "quorvane-cli: option '--count' takes a whole number from 1 to 1000000, not '0'"},
        {"ControlCharactersEscaped",
         {"-l", "1\n2\x1b"},
         "quorvane-cli: option '-l' takes a whole number from 6 to 60, not '1\\x0a2\\x1b'"},
        // C1 controls (CSI here) reach a terminal as UTF-8; DEL and the last C1 one too.
        {"C1ControlsEscaped",
         {"--length=\xc2\x9b"
          "31m\x7f\xc2\x9f"},
         "quorvane-cli: option '--length' takes a whole number from 6 to 60, not "
         "'\\xc2\\x9b31m\\x7f\\xc2\\x9f'"},
        // The first printable character past C1, and characters of two, three and four bytes.
        {"PrintableUtf8KeptAsIs",
         {"\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x94\x91"},
         "quorvane-cli: the length argument takes a whole number from 6 to 60, not "
         "'\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x94\x91'"},
        // A stray continuation byte, a lead byte cut off by the end, an overlong slash, a
        // surrogate, a value past U+10FFFF and a byte that never starts a character.
        {"InvalidUtf8Escaped",
         {"-l", "\x80"
                "a\xc0\xaf"
                "b\xed\xa0\x80"
                "c\xf4\x90\x80\x80"
                "d\xff\xe2\x82"},
         "quorvane-cli: option '-l' takes a whole number from 6 to 60, not "
         "'\\x80a\\xc0\\xafb\\xed\\xa0\\x80c\\xf4\\x90\\x80\\x80d\\xff\\xe2\\x82'"},
        {"InvalidUtf8InAnUnknownOption",
         {"-n\xc2"},
         "quorvane-cli: unknown option '-\\xc2' (see --help)"},
    };
    return kCases;
}

class CliRejects : public ::testing::TestWithParam<TBadCase> {};

TEST_P(CliRejects, WithOneLineAndStatus2AndNoOutput)
{
    const auto &c = GetParam();
    const TCaptured run = RunCaptured(c.arguments);
    EXPECT_EQ(run.Status, kExitUsage);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, std::string(c.message) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Table, CliRejects, ::testing::ValuesIn(BadCases()),
                         [](const auto &row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------------------------

TEST(CliStrength, IsExactInWholeBitsForEveryOptionSet)
{
    // Expected figures from arbitrary-precision integers: floor(log2(count)), where count is
    // pool^length, or with --every-class the passwords holding every class.
    struct TStrengthCase {
        TCliOptions options;
        std::string_view text;
    };
    const auto cases = std::to_array<TStrengthCase>({
        {kDefaults, "68 bits per password (12 characters from a pool of 52)"},
        {With(12, true, false, false, 1), "71 bits per password (12 characters from a pool of 62)"},
        {With(6, false, false, true, 1), "28 bits per password (6 characters from a pool of 26)"},
        {With(60, true, true, false, 1), "371 bits per password (60 characters from a pool of 73)"},
        {With(20, true, true, true, 5), "111 bits per password (20 characters from a pool of 47)"},
        {With(60, false, true, true, 1), "312 bits per password (60 characters from a pool of 37)"},
        // 2^71.26 and 2^71.45 round down alike; at 6 characters of 73 the classes cost a bit.
        {Rules(With(12, true, false, false, 1), true, false),
         "71 bits per password (12 characters from a pool of 62, every class at least once)"},
        {Rules(With(6, true, true, false, 1), true, false),
         "35 bits per password (6 characters from a pool of 73, every class at least once)"},
        {Rules(With(60, true, true, false, 1), true, false),
         "371 bits per password (60 characters from a pool of 73, every class at least once)"},
        // One class: every password holds it, so nothing is left out and nothing is claimed.
        {Rules(With(12, false, false, true, 1), true, false),
         "56 bits per password (12 characters from a pool of 26)"},
        {Rules(kDefaults, false, true), "67 bits per password (12 characters from a pool of 49)"},
        {Rules(With(16, true, true, false, 1), false, true),
         "97 bits per password (16 characters from a pool of 68)"},
        {Rules(With(16, true, true, false, 1), false, false, "!@#$%^*?+=aeiou"),
         "93 bits per password (16 characters from a pool of 58)"},
        {Rules(With(20, true, true, false, 1), true, true, "!@"),
         "120 bits per password (20 characters from a pool of 66, every class at least once)"},
        {Rules(With(6, true, false, true, 1), true, false, "012345678"),
         "26 bits per password (6 characters from a pool of 27, every class at least once)"},
    });
    for (const auto &c : cases) {
        EXPECT_EQ(StrengthText(QuorvaneCore::TComposer(c.options.Rules), c.options.Length), c.text);
    }
}

TEST(CliHelp, NamesEveryOptionAndFitsAnEightyColumnTerminal)
{
    const std::string help = HelpText();
    EXPECT_TRUE(help.starts_with("Usage: quorvane-cli"));
    for (const std::string_view option :
         {"-l, --length N", "-n, --numbers", "-s, --symbols", "-u, --uppercase-only",
          "-e, --every-class", "-B, --exclude-similar", "-x, --exclude CHARS", "-c, --count N",
          "--strength", "-h, --help", "--version", "[LENGTH [COUNT]]", "I l 1 O 0"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    std::size_t start = 0;
    std::size_t end = 0;
    while ((end = help.find('\n', start)) != std::string::npos) {
        EXPECT_LE(end - start, 80U) << help.substr(start, end - start);
        start = end + 1;
    }
    EXPECT_EQ(start, help.size()) << "help must end with a newline";
}

TEST(CliVersion, NameVersionCopyrightAndLicence)
{
    EXPECT_EQ(VersionText(), "quorvane-cli (Quorvane) " QUORVANE_VERSION "\n"
                             "Copyright (c) 2026 The Quorvane developers\n"
                             "License MIT: <https://opensource.org/license/mit>\n"
                             "This is free software: you are free to change and redistribute it.\n"
                             "There is NO WARRANTY, to the extent permitted by law.\n");
}

} // namespace
