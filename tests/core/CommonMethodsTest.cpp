// SPDX-License-Identifier: MIT
#include "CommonMethods.h"

#include "ChiSquare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

using CommonMethods::GeneratePassword;
using QuorvaneTest::kAlpha;
using QuorvaneTest::UniformChiSquarePValue;
using QuorvaneTest::UpperGammaQ;

namespace {

struct PoolCase {
    const char *name;
    bool numbers;
    bool symbols;
    bool uppercaseOnly;
    std::u16string pool; // the exact pool, in draw order
};

// Names the row in failure messages instead of dumping its bytes.
void PrintTo(const PoolCase &c, std::ostream *os)
{
    *os << c.name;
}

const std::u16string kLower = u"abcdefghijklmnopqrstuvwxyz";
const std::u16string kUpper = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::u16string kDigits = u"0123456789";
const std::u16string kSymbols = u"!@#$%^*?+=-";

const std::vector<PoolCase> &Cases()
{
    static const std::vector<PoolCase> kCases = {
        {"Letters", false, false, false, kLower + kUpper},
        {"LettersNumbers", true, false, false, kLower + kUpper + kDigits},
        {"LettersSymbols", false, true, false, kLower + kUpper + kSymbols},
        {"LettersNumbersSymbols", true, true, false, kLower + kUpper + kDigits + kSymbols},
        {"Upper", false, false, true, kUpper},
        {"UpperNumbers", true, false, true, kUpper + kDigits},
        {"UpperSymbols", false, true, true, kUpper + kSymbols},
        {"UpperNumbersSymbols", true, true, true, kUpper + kDigits + kSymbols},
    };
    return kCases;
}

// Characters drawn per pool character in the distribution test: enough that a pool missing one
// character or a byte-modulo bias gives a statistic far beyond the critical value.
constexpr std::int32_t kDrawsPerPoolCharacter = 5000;

class ComposerPool : public ::testing::TestWithParam<PoolCase> {};

} // namespace

TEST(ChiSquareHelper, MatchesKnownQuantiles)
{
    // Reference quantiles of the chi-square distribution (df, x, survival probability).
    EXPECT_NEAR(UpperGammaQ(1.0 / 2.0, 3.841458820694124 / 2.0), 0.05, 1e-9);
    EXPECT_NEAR(UpperGammaQ(10.0 / 2.0, 23.20925117866 / 2.0), 0.01, 1e-9);
    EXPECT_NEAR(UpperGammaQ(72.0 / 2.0, 72.0 / 2.0), 0.4778, 1e-3);
}

TEST(ChiSquareHelper, DetectsTheFaultsItGuardsAgainst)
{
    // A fixed-seed generator makes these two samples deterministic: the checks below show the
    // test has the power to see a missing character and a `byte % n` bias at the sample size
    // the distribution test uses.
    // NOLINTNEXTLINE(cert-msc32-c,cert-msc51-cpp): a fixed seed keeps the fixture repeatable.
    std::mt19937 engine(12345);
    for (const std::size_t poolSize : {26U, 52U, 73U}) {
        const auto draws = poolSize * kDrawsPerPoolCharacter;

        std::vector<std::uint64_t> missingOne(poolSize, 0);
        std::uniform_int_distribution<std::size_t> shortPool(0, poolSize - 2);
        for (std::size_t i = 0; i < draws; ++i) {
            ++missingOne[shortPool(engine)];
        }
        EXPECT_LT(UniformChiSquarePValue(missingOne), kAlpha) << poolSize;

        std::vector<std::uint64_t> moduloBiased(poolSize, 0);
        std::uniform_int_distribution<unsigned> byte(0, 255);
        for (std::size_t i = 0; i < draws; ++i) {
            ++moduloBiased[byte(engine) % poolSize];
        }
        EXPECT_LT(UniformChiSquarePValue(moduloBiased), kAlpha) << poolSize;

        std::vector<std::uint64_t> fair(poolSize, 0);
        std::uniform_int_distribution<std::size_t> fullPool(0, poolSize - 1);
        for (std::size_t i = 0; i < draws; ++i) {
            ++fair[fullPool(engine)];
        }
        EXPECT_GT(UniformChiSquarePValue(fair), kAlpha) << poolSize;
    }
}

TEST_P(ComposerPool, PoolIsExactlyTheSelectedCharactersInOrder)
{
    const auto &c = GetParam();
    EXPECT_EQ(CommonMethods::CharacterPool({c.numbers, c.symbols, c.uppercaseOnly}), c.pool);
}

TEST_P(ComposerPool, EveryLengthIsExactAndEveryCharacterInThePool)
{
    const auto &c = GetParam();
    for (std::int32_t count = 1; count <= 60; ++count) {
        const auto password = GeneratePassword(count, c.numbers, c.symbols, c.uppercaseOnly);
        ASSERT_EQ(password.size(), static_cast<std::size_t>(count));
        for (const char16_t ch : password) {
            ASSERT_NE(c.pool.find(ch), std::u16string::npos)
                << "character " << static_cast<unsigned>(ch) << " is outside the pool";
        }
    }
}

TEST_P(ComposerPool, DrawsEveryPoolCharacterUniformly)
{
    const auto &c = GetParam();
    std::map<char16_t, std::uint64_t> seen;
    std::int64_t remaining = static_cast<std::int64_t>(c.pool.size()) * kDrawsPerPoolCharacter;
    while (remaining > 0) {
        const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(remaining, 60));
        for (const char16_t ch : GeneratePassword(count, c.numbers, c.symbols, c.uppercaseOnly)) {
            ++seen[ch];
        }
        remaining -= count;
    }

    // Nothing outside the pool, and every pool character at least once: with 5000 expected
    // sightings, a fair draw misses a character with probability below 73 * e^-5000.
    std::vector<std::uint64_t> counts;
    for (const char16_t ch : c.pool) {
        counts.push_back(seen[ch]);
        EXPECT_GT(seen[ch], 0U) << "never drew " << static_cast<unsigned>(ch);
    }
    EXPECT_EQ(seen.size(), c.pool.size()) << "drew characters outside the pool";
    EXPECT_EQ(seen.count(u'&'), 0U);
    EXPECT_EQ(seen.count(u' '), 0U);

    const double p = UniformChiSquarePValue(counts);
    EXPECT_GT(p, kAlpha) << "distribution is not uniform over the pool (p = " << p << ")";
}

INSTANTIATE_TEST_SUITE_P(AllSwitches, ComposerPool, ::testing::ValuesIn(Cases()),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(Composer, CountBelowOneGivesEmpty)
{
    for (const std::int32_t count : {0, -1, -5, INT32_MIN}) {
        EXPECT_TRUE(GeneratePassword(count, true, true, false).empty()) << count;
    }
}

TEST(Composer, ConsecutiveCallsAreDrawnIndependently)
{
    // Two equal 12-character passwords from the 52-letter pool have probability 52^-12,
    // about 2.6e-21: a repeat means the draws are not independent.
    const auto first = GeneratePassword(12, false, false, false);
    const auto second = GeneratePassword(12, false, false, false);
    EXPECT_NE(first, second);
}

TEST(Composer, LongRequestsAreHonoured)
{
    // The window never asks for more than 60, but nothing in the composer depends on it.
    for (const std::int32_t count : {61, 1000, 100000}) {
        EXPECT_EQ(GeneratePassword(count, true, true, true).size(),
                  static_cast<std::size_t>(count));
    }
}

namespace {
// Characters of each pool at each position in the per-position test: enough that a position
// drawn from a part of the pool, or stuck on one character, stands far beyond the critical value.
constexpr std::int32_t kPerPositionPerCharacter = 400;
} // namespace

TEST_P(ComposerPool, EveryPositionIsUniformOverThePool)
{
    // One chi-square per position of the longest password: a draw that fills some positions
    // from a refill of the buffer, or from the same bytes as another, shows at that position.
    constexpr std::size_t kLength = 60;
    const auto &c = GetParam();
    std::vector<std::vector<std::uint64_t>> counts(kLength,
                                                   std::vector<std::uint64_t>(c.pool.size(), 0));
    const auto passwords = static_cast<std::int64_t>(c.pool.size()) * kPerPositionPerCharacter;
    for (std::int64_t n = 0; n < passwords; ++n) {
        const auto password = GeneratePassword(kLength, c.numbers, c.symbols, c.uppercaseOnly);
        ASSERT_EQ(password.size(), kLength);
        for (std::size_t i = 0; i < kLength; ++i) {
            const auto at = c.pool.find(password[i]);
            ASSERT_NE(at, std::u16string::npos);
            ++counts[i][at];
        }
    }
    for (std::size_t i = 0; i < kLength; ++i) {
        const double p = UniformChiSquarePValue(counts[i]);
        EXPECT_GT(p, kAlpha) << "position " << i << " is not uniform (p = " << p << ")";
    }
}
