// SPDX-License-Identifier: MIT
// Runs the built quorvane-cli as a child process: the properties of what it prints, its status
// for bad input and how it ends when standard output cannot be written.
#include "ChiSquare.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// NOLINTNEXTLINE(readability-redundant-declaration): POSIX headers need not declare it (macOS)
extern char **environ;

namespace {

const std::string kLower = "abcdefghijklmnopqrstuvwxyz";
const std::string kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string kDigits = "0123456789";
const std::string kSymbols = "!@#$%^*?+=-";

enum class TStdout {
    File,       // a temporary file, read back after the run
    DevFull,    // every write fails with ENOSPC
    ClosedPipe, // a pipe whose read end is already closed: every write fails with EPIPE
};

struct TRun {
    bool Exited = false;
    int Status = -1; // exit status when Exited
    int Signal = 0;  // the signal that ended the child, if one did
    std::string Out; // empty unless stdout was a File
    std::string Err;
};

// A temporary file that is unlinked at once; the descriptor keeps it alive.
int TemporaryFile()
{
    std::string path = ::testing::TempDir() + "quorvane-cli-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd >= 0) {
        (void)unlink(path.c_str());
    }
    return fd;
}

std::string ReadAll(int fd)
{
    std::string text;
    if (lseek(fd, 0, SEEK_SET) != 0) {
        ADD_FAILURE() << "lseek failed";
        return text;
    }
    std::array<char, 65536> buffer{};
    ssize_t n = 0;
    while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return text;
}

TRun RunCli(const std::vector<std::string> &arguments, TStdout target = TStdout::File)
{
    TRun run;
    int outFd = -1;
    switch (target) {
    case TStdout::File:
        outFd = TemporaryFile();
        break;
    case TStdout::DevFull:
        outFd = open("/dev/full", O_WRONLY | O_CLOEXEC);
        break;
    case TStdout::ClosedPipe: {
        std::array<int, 2> ends{};
        if (pipe2(ends.data(), O_CLOEXEC) == 0) {
            (void)close(ends[0]);
            outFd = ends[1];
        }
        break;
    }
    }
    const int errFd = TemporaryFile();
    if (outFd < 0 || errFd < 0) {
        ADD_FAILURE() << "cannot set up the child's output: errno " << errno;
        return run;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);

    // An ignored SIGPIPE would be inherited and hide whether the program ignores it itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> storage = {QUORVANE_CLI_PATH};
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    argv.reserve(storage.size() + 1);
    for (auto &argument : storage) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, QUORVANE_CLI_PATH, &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        ADD_FAILURE() << "posix_spawn failed: " << spawned;
    } else {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.Exited = WIFEXITED(status);
        run.Status = run.Exited ? WEXITSTATUS(status) : -1;
        run.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        if (target == TStdout::File) {
            run.Out = ReadAll(outFd);
        }
        run.Err = ReadAll(errFd);
    }
    (void)close(outFd);
    (void)close(errFd);
    return run;
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t end = 0;
    while ((end = text.find('\n', start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(start, text.size()) << "output does not end with a newline";
    return lines;
}

// ---------------------------------------------------------------------------------------------

struct TOutputCase {
    const char *name;
    std::vector<std::string> arguments;
    std::size_t length;
    std::size_t count;
    std::string pool;
};

void PrintTo(const TOutputCase &c, std::ostream *os)
{
    *os << c.name;
}

// A row with at least this many characters must show every character of its pool: a fair draw
// misses one of at most 73 characters with probability below 73 * (72/73)^4000 < 1e-21, so the
// table as a whole raises a false alarm far less than once in a million runs. Output built from
// the wrong pool, or one password repeated, fails it.
constexpr std::size_t kCoverageCharacters = 4000;

const std::vector<TOutputCase> &OutputCases()
{
    static const std::vector<TOutputCase> kCases = {
        {"Defaults", {}, 12, 1, kLower + kUpper},
        {"ManyLetters", {"-c", "500"}, 12, 500, kLower + kUpper},
        {"Numbers", {"-n", "--count=500"}, 12, 500, kLower + kUpper + kDigits},
        {"Symbols", {"--symbols", "-c500"}, 12, 500, kLower + kUpper + kSymbols},
        {"UppercaseOnlyShortest", {"-u", "-l6", "-c", "1000"}, 6, 1000, kUpper},
        {"UpperNumbersSymbolsLongest",
         {"-nsu", "--length", "60", "-c", "100"},
         60,
         100,
         kUpper + kDigits + kSymbols},
        {"WidestPool",
         {"--numbers", "--symbols", "--length=60", "--count", "100"},
         60,
         100,
         kLower + kUpper + kDigits + kSymbols},
        {"LengthAndCountOperands", {"-n", "16", "300"}, 16, 300, kLower + kUpper + kDigits},
        {"ExcludeSimilar",
         {"-nsB", "-l", "60", "-c", "100"},
         60,
         100,
         "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789" + kSymbols},
        {"Exclude", {"-u", "--exclude", "AEIOU", "-c", "500"}, 12, 500, "BCDFGHJKLMNPQRSTVWXYZ"},
        {"EveryClassWithExclusions",
         {"-e", "-B", "-n", "-x", "2345678", "8", "1000"},
         8,
         1000,
         "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ9"},
        // 5000 lines of 61 bytes span several 64 KiB blocks, none of them ending on a line.
        {"ManyBlocks",
         {"-ns", "-l", "60", "-c", "5000"},
         60,
         5000,
         kLower + kUpper + kDigits + kSymbols},
    };
    return kCases;
}

class CliOutput : public ::testing::TestWithParam<TOutputCase> {};

TEST_P(CliOutput, CountLinesOfLengthCharactersFromThePool)
{
    const auto &c = GetParam();
    const TRun run = RunCli(c.arguments);
    ASSERT_TRUE(run.Exited) << "signal " << run.Signal;
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "");

    const auto lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), c.count);
    std::set<char> seen;
    for (const auto &line : lines) {
        ASSERT_EQ(line.size(), c.length) << line;
        for (const char ch : line) {
            ASSERT_NE(c.pool.find(ch), std::string::npos) << "'" << ch << "' is outside the pool";
            seen.insert(ch);
        }
    }
    if (c.length * c.count >= kCoverageCharacters) {
        EXPECT_EQ(seen.size(), c.pool.size()) << "some pool characters never appeared";
    }
    // From 12 characters on (of at least 21), two of at most 5000 passwords are alike with a
    // chance below 2e-9: a repeat means one was copied over another.
    if (c.length >= 12) {
        EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size())
            << "a password appears twice";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CliOutput, ::testing::ValuesIn(OutputCases()),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(CliProgram, BadInputExitsWith2AndWritesOnlyTheErrorLine)
{
    struct TBadInput {
        std::vector<std::string> arguments;
        std::string_view named;
    };
    const auto cases = std::to_array<TBadInput>({
        {{"--length", "75"}, "'--length'"},
        {{"--length", "abc"}, "'--length'"},
        {{"--count", "0"}, "'--count'"},
        {{"-q"}, "'-q'"},
        {{"-n", "-x", "0123456789"}, "digits"},
        {{"16", "-l", "8"}, "'-l'"},
        {{"-n", "-l"}, "'-l'"},
        {{"-c", "18446744073709551617"}, "'-c'"},
    });
    for (const auto &c : cases) {
        const TRun run = RunCli(c.arguments);
        EXPECT_TRUE(run.Exited);
        EXPECT_EQ(run.Status, 2) << c.named;
        EXPECT_EQ(run.Out, "") << c.named;
        const auto lines = Lines(run.Err);
        ASSERT_EQ(lines.size(), 1U) << run.Err;
        EXPECT_TRUE(lines[0].starts_with("quorvane-cli: ")) << lines[0];
        EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
    }
}

TEST(CliProgram, HelpAndVersionGoToStandardOutput)
{
    const TRun help = RunCli({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_TRUE(help.Out.starts_with("Usage: quorvane-cli")) << help.Out;
    EXPECT_EQ(help.Err, "");

    const TRun version = RunCli({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_TRUE(version.Out.starts_with("quorvane-cli (Quorvane) " QUORVANE_VERSION "\n"))
        << version.Out;
    EXPECT_EQ(Lines(version.Out).size(), 5U);
    EXPECT_EQ(version.Err, "");
}

TEST(CliProgram, StrengthGoesToStandardErrorOnce)
{
    const TRun run = RunCli({"-n", "--strength", "-c", "3"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "71 bits per password (12 characters from a pool of 62)\n");
    const auto lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), 3U);
    for (const auto &line : lines) {
        EXPECT_EQ(line.size(), 12U) << line;
    }
}

TEST(CliProgram, ClosedPipeEndsQuietlyBySigpipe)
{
    // As seq and yes end under `| head -1`: killed by SIGPIPE (status 141 in a shell), with
    // nothing on standard error. The strength line, written before, stays.
    struct TClosedPipe {
        const char *name;
        std::vector<std::string> arguments;
        std::string err;
    };
    const auto cases = std::to_array<TClosedPipe>({
        // One short password fails only when the stream is flushed at the end.
        {"OnePassword", {}, ""},
        {"ManyBlocks", {"-c", "100000"}, ""},
        {"EveryClass", {"-nse", "-c", "100000"}, ""},
        {"Help", {"--help"}, ""},
        {"Version", {"--version"}, ""},
        {"AfterTheStrength",
         {"--strength", "-c", "1000"},
         "68 bits per password (12 characters from a pool of 52)\n"},
    });
    for (const auto &c : cases) {
        const TRun run = RunCli(c.arguments, TStdout::ClosedPipe);
        EXPECT_FALSE(run.Exited) << c.name << ": exited with status " << run.Status;
        EXPECT_EQ(run.Signal, SIGPIPE) << c.name;
        EXPECT_EQ(run.Err, c.err) << c.name;
    }
}

#ifdef __linux__
TEST(CliProgram, FullDiskEndsWithStatus1AndAMessage)
{
    struct TFullDisk {
        const char *name;
        std::vector<std::string> arguments;
    };
    const auto cases = std::to_array<TFullDisk>({
        {"OnePassword", {}},
        {"ManyBlocks", {"-l", "60", "-c", "100000"}},
        {"EveryClassOperands", {"-e", "-n", "30", "100000"}},
        {"Version", {"--version"}},
    });
    for (const auto &c : cases) {
        const TRun run = RunCli(c.arguments, TStdout::DevFull);
        EXPECT_TRUE(run.Exited) << c.name << ": ended by signal " << run.Signal;
        EXPECT_EQ(run.Status, 1) << c.name;
        EXPECT_EQ(run.Err,
                  "quorvane-cli: cannot write to standard output: No space left on device\n")
            << c.name;
    }
}
#endif

// The exact distribution of the number of digits in a password of `length` characters that
// holds every class: with d digits, C(length, d) x 10^d placements and digits, times the
// strings of the other characters that hold every letter class (and symbol class) there is,
// counted by inclusion-exclusion over those classes.
std::vector<double> DigitCountDistribution(int length, const std::vector<double> &otherClasses)
{
    std::vector<double> weights(static_cast<std::size_t>(length) + 1, 0.0);
    double total = 0.0;
    for (int d = 1; d <= length; ++d) {
        const int rest = length - d;
        double others = 0.0;
        const std::size_t subsets = std::size_t{1} << otherClasses.size();
        for (std::size_t leftOut = 0; leftOut < subsets; ++leftOut) {
            double size = 0.0;
            int sign = 1;
            for (std::size_t k = 0; k < otherClasses.size(); ++k) {
                if ((leftOut >> k) & 1U) {
                    sign = -sign;
                } else {
                    size += otherClasses[k];
                }
            }
            others += sign * std::pow(size, rest);
        }
        const double placements =
            std::tgamma(length + 1.0) / std::tgamma(d + 1.0) / std::tgamma(rest + 1.0);
        weights[static_cast<std::size_t>(d)] = placements * std::pow(10.0, d) * others;
        total += weights[static_cast<std::size_t>(d)];
    }
    for (auto &w : weights) {
        w /= total;
    }
    return weights;
}

// The digit-count test has the power to see the draw it guards against: placing one character of
// each class at random places and drawing the rest freely, simulated with a fixed seed at the
// first row's settings, fails it; redrawing whole passwords, simulated the same way, passes.
TEST(CliProgram, DigitCountTestSeesAPlacedClassDraw)
{
    constexpr int kLength = 6;
    constexpr int kPasswords = 100000;
    const std::string pool = kLower + kUpper + kDigits;
    // NOLINTNEXTLINE(cert-msc32-c,cert-msc51-cpp): a fixed seed keeps the fixture repeatable.
    std::mt19937 engine(2026);
    std::uniform_int_distribution<std::size_t> anyCharacter(0, pool.size() - 1);
    std::uniform_int_distribution<std::size_t> anyLetter(0, 25);
    std::uniform_int_distribution<std::size_t> anyDigit(0, 9);
    const auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
    const auto holdsEveryClass = [&](const std::string &password) {
        return password.find_first_of(kLower) != std::string::npos &&
               password.find_first_of(kUpper) != std::string::npos &&
               password.find_first_of(kDigits) != std::string::npos;
    };

    std::vector<std::uint64_t> placed(kLength + 1, 0);
    std::vector<std::uint64_t> redrawn(kLength + 1, 0);
    std::string password(kLength, ' ');
    for (int n = 0; n < kPasswords; ++n) {
        for (char &ch : password) {
            ch = pool[anyCharacter(engine)];
        }
        std::array<std::size_t, kLength> places{0, 1, 2, 3, 4, 5};
        std::shuffle(places.begin(), places.end(), engine);
        password[places[0]] = kLower[anyLetter(engine)];
        password[places[1]] = kUpper[anyLetter(engine)];
        password[places[2]] = kDigits[anyDigit(engine)];
        ++placed[static_cast<std::size_t>(
            std::count_if(password.begin(), password.end(), isDigit))];

        do {
            for (char &ch : password) {
                ch = pool[anyCharacter(engine)];
            }
        } while (!holdsEveryClass(password));
        ++redrawn[static_cast<std::size_t>(
            std::count_if(password.begin(), password.end(), isDigit))];
    }

    const auto expected = DigitCountDistribution(kLength, {26, 26});
    const auto pValue = [&](const std::vector<std::uint64_t> &counts) {
        std::vector<std::uint64_t> observed;
        std::vector<double> probabilities;
        for (std::size_t d = 0; d < expected.size(); ++d) {
            if (expected[d] > 0.0) {
                observed.push_back(counts[d]);
                probabilities.push_back(expected[d]);
            }
        }
        return QuorvaneTest::ChiSquarePValue(observed, probabilities);
    };
    EXPECT_LT(pValue(placed), QuorvaneTest::kAlpha);
    EXPECT_GT(pValue(redrawn), QuorvaneTest::kAlpha);
}

TEST(CliProgram, EveryClassDrawsEachAllowedPasswordAlike)
{
    // If each password that holds every class is equally likely, the number of digits in a
    // password follows DigitCountDistribution. Placing one character of each class at a
    // random place and drawing the rest freely (not uniform) makes one digit 5 points rarer at
    // 6 characters (59 % against 64 %): a statistic over 400 at 100000 passwords.
    struct TShape {
        const char *name;
        std::vector<std::string> arguments;
        int length;
        std::vector<double> otherClasses;
        std::vector<std::string> classes; // each password holds one of each
    };
    const auto cases = std::to_array<TShape>({
        {"LettersDigits6", {"-e", "-n", "6", "100000"}, 6, {26, 26}, {kLower, kUpper, kDigits}},
        {"AllClasses8",
         {"-nse", "-l", "8", "-c", "100000"},
         8,
         {26, 26, 11},
         {kLower, kUpper, kDigits, kSymbols}},
    });
    for (const auto &c : cases) {
        const TRun run = RunCli(c.arguments);
        ASSERT_EQ(run.Status, 0) << c.name << ": " << run.Err;
        const auto lines = Lines(run.Out);
        ASSERT_EQ(lines.size(), 100000U) << c.name;
        std::vector<std::uint64_t> digitCounts(static_cast<std::size_t>(c.length) + 1, 0);
        for (const auto &line : lines) {
            ASSERT_EQ(line.size(), static_cast<std::size_t>(c.length));
            for (const auto &characters : c.classes) {
                ASSERT_NE(line.find_first_of(characters), std::string::npos)
                    << c.name << ": " << line << " lacks one of " << characters;
            }
            ++digitCounts[static_cast<std::size_t>(std::count_if(
                line.begin(), line.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))];
        }
        // Only the counts that can occur are cells (at least one digit, room for the others).
        const auto expected = DigitCountDistribution(c.length, c.otherClasses);
        std::vector<std::uint64_t> observed;
        std::vector<double> probabilities;
        for (std::size_t d = 0; d < expected.size(); ++d) {
            if (expected[d] > 0.0) {
                observed.push_back(digitCounts[d]);
                probabilities.push_back(expected[d]);
            } else {
                EXPECT_EQ(digitCounts[d], 0U) << c.name << ": " << d << " digits";
            }
        }
        const double p = QuorvaneTest::ChiSquarePValue(observed, probabilities);
        EXPECT_GT(p, QuorvaneTest::kAlpha) << c.name << ": p = " << p;
    }
}

} // namespace
