// SPDX-License-Identifier: MIT
// The command line's rules in the core: which characters the exclusions leave, and passwords
// that must hold every class.
#include "PasswordRules.h"

#include "ChiSquare.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using QuorvaneCore::TComposer;
using QuorvaneCore::TPasswordRules;

namespace {

TPasswordRules Rules(bool numbers, bool symbols, bool upper, bool similar = false,
                     std::string exclude = {}, bool every = false)
{
    TPasswordRules rules;
    rules.IncludeNumbers = numbers;
    rules.IncludeSymbols = symbols;
    rules.UppercaseOnly = upper;
    rules.ExcludeSimilar = similar;
    rules.Exclude = std::move(exclude);
    rules.EveryClass = every;
    return rules;
}

struct TPoolCase {
    const char *name;
    TPasswordRules rules;
    std::string pool; // the exact pool, in draw order
};

void PrintTo(const TPoolCase &c, std::ostream *os)
{
    *os << c.name;
}

const std::vector<TPoolCase> &PoolCases()
{
    static const std::vector<TPoolCase> kCases = {
        {"WindowsWidestPool", Rules(true, true, false),
         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^*?+=-"},
        {"SimilarFromAllClasses", Rules(true, true, false, true),
         "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!@#$%^*?+=-"},
        // Without digits only the letters lose anything; upper case alone keeps small l.
        {"SimilarLettersOnly", Rules(false, false, false, true),
         "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ"},
        {"SimilarUppercaseOnly", Rules(true, false, true, true),
         "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"},
        {"ExcludeFromEachClass", Rules(true, true, false, false, "aZ5-!"),
         "bcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXY012346789@#$%^*?+="},
        // Characters outside the pool, repeats and bytes beyond ASCII change nothing.
        {"ExcludeOutsideThePool", Rules(false, false, true, false, "&& _~\xc3\xa9zz"),
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"ExcludeSymbolsNotChosen", Rules(true, false, false, false, "!@#"),
         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"},
        {"ExcludeAndSimilarTogether", Rules(true, false, true, true, "ABC9"),
         "DEFGHJKLMNPQRSTUVWXYZ2345678"},
        {"ExcludeAllButOneDigit", Rules(true, false, true, false, "012345678"),
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ9"},
    };
    return kCases;
}

class RulesPool : public ::testing::TestWithParam<TPoolCase> {};

} // namespace

TEST_P(RulesPool, ExclusionsLeaveExactlyTheseCharacters)
{
    const auto &c = GetParam();
    std::string pool;
    for (const auto &characterClass : QuorvaneCore::SelectClasses(c.rules)) {
        pool += characterClass.Characters;
    }
    EXPECT_EQ(pool, c.pool);
    EXPECT_EQ(TComposer(c.rules).Pool(), c.pool);
}

TEST_P(RulesPool, PasswordsHoldOnlyPoolCharacters)
{
    const auto &c = GetParam();
    const TComposer composer(c.rules);
    std::string password(60, '\0');
    for (int n = 0; n < 200; ++n) {
        composer.Compose(password);
        for (const char ch : password) {
            ASSERT_NE(c.pool.find(ch), std::string::npos) << "'" << ch << "'";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RulesPool, ::testing::ValuesIn(PoolCases()),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(Rules, AClassLeftEmptyIsRefused)
{
    struct TRow {
        TPasswordRules rules;
        const char *message;
    };
    const auto rows = std::to_array<TRow>({
        {Rules(true, false, false, false, "0123456789"), "the excluded characters leave no digits"},
        {Rules(false, true, false, false, "-=+?*^%$#@!"),
         "the excluded characters leave no symbols"},
        {Rules(false, false, true, true, "ABCDEFGHJKLMNPQRSTUVWXYZ"),
         "the excluded characters leave no upper-case letters"},
        {Rules(false, false, false, false, "abcdefghijklmnopqrstuvwxyz"),
         "the excluded characters leave no lower-case letters"},
    });
    for (const auto &row : rows) {
        const TComposer composer(row.rules);
        const auto fault = composer.Fault(12);
        ASSERT_TRUE(fault.has_value()) << row.message;
        EXPECT_EQ(fault->Kind, QuorvaneCore::TRulesFault::TKind::EmptyClass);
        std::string password(12, '\0');
        try {
            composer.Compose(password);
            ADD_FAILURE() << "composed: " << row.message;
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

TEST(Rules, EveryClassNeedsRoomForEachClass)
{
    const TComposer composer(Rules(true, true, false, false, {}, true));
    EXPECT_EQ(composer.ClassCount(), 4U);
    std::string tooShort(3, '\0');
    EXPECT_THROW(composer.Compose(tooShort), std::invalid_argument);
    ASSERT_TRUE(composer.Fault(3).has_value());
    EXPECT_EQ(composer.Fault(3)->Kind, QuorvaneCore::TRulesFault::TKind::TooShortForEveryClass);
    EXPECT_EQ(composer.Fault(3)->ShortestLength, 4U);
    EXPECT_FALSE(composer.Fault(4).has_value());
    std::string justRoom(4, '\0');
    EXPECT_NO_THROW(composer.Compose(justRoom));
}

TEST(Rules, EveryClassIsPresentInEveryPassword)
{
    // The hardest cases for the redraw: as many classes as characters, and a class thinned to
    // one character, which most 6-character passwords from such a pool miss.
    struct TRow {
        TPasswordRules rules;
        std::size_t length;
        std::vector<std::string> classes;
    };
    const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string lower = "abcdefghijklmnopqrstuvwxyz";
    const auto rows = std::to_array<TRow>({
        {Rules(true, true, false, false, {}, true), 4, {lower, upper, "0123456789", "!@#$%^*?+=-"}},
        {Rules(true, true, true, false, "012345678", true), 6, {upper, "9", "!@#$%^*?+=-"}},
        {Rules(true, false, false, false, "12345678", true), 6, {lower, upper, "09"}},
    });
    for (const auto &row : rows) {
        const TComposer composer(row.rules);
        std::string password(row.length, '\0');
        for (int n = 0; n < 2000; ++n) {
            composer.Compose(password);
            for (const auto &characters : row.classes) {
                ASSERT_NE(password.find_first_of(characters), std::string::npos)
                    << password << " lacks one of " << characters;
            }
        }
    }
}

TEST(Rules, ExclusionsKeepTheDrawUniform)
{
    // 63 characters are left: a pool length the window never draws from, with its own
    // rejection limit (252).
    const TComposer composer(Rules(true, true, false, false, "aZ5-!@#$%^"));
    ASSERT_EQ(composer.Pool().size(), 63U);
    std::vector<std::uint64_t> counts(composer.Pool().size(), 0);
    std::string password(60, '\0');
    for (int n = 0; n < 5000; ++n) {
        composer.Compose(password);
        for (const char ch : password) {
            ++counts[composer.Pool().find(ch)];
        }
    }
    const double p = QuorvaneTest::UniformChiSquarePValue(counts);
    EXPECT_GT(p, QuorvaneTest::kAlpha) << "p = " << p;
}

TEST(Rules, PasswordsFromASharedSourceAreUniformAtEveryPosition)
{
    // Passwords drawn from one buffer of random bytes, as the command line draws them: one at a
    // time (as with --every-class) and many in one call. The buffer's size divides no password
    // length, so refills fall at every position. A byte handed out twice, or one lost across a
    // refill that shifts the rest, shows at some position or as two passwords in a row alike
    // (which 9 fair characters of 73 are with a chance of about 2^-55).
    constexpr std::size_t kLength = 9;
    const TComposer composer(Rules(true, true, false));
    const auto poolSize = composer.Pool().size();
    std::array<unsigned char, 61> buffer{};
    QuorvaneCore::TRandomBytes bytes(buffer, QuorvaneCore::TRandomBytes::TRefill::Whole);
    for (const std::size_t perCall : {1U, 50U}) {
        std::vector<std::vector<std::uint64_t>> counts(kLength,
                                                       std::vector<std::uint64_t>(poolSize));
        std::string previous;
        std::string passwords(kLength * perCall, '\0');
        for (std::size_t n = 0; n < poolSize * 400; n += perCall) {
            composer.Compose(passwords, kLength, bytes);
            for (std::size_t at = 0; at < passwords.size(); at += kLength) {
                const std::string password = passwords.substr(at, kLength);
                ASSERT_NE(password, previous);
                for (std::size_t i = 0; i < kLength; ++i) {
                    const auto index = composer.Pool().find(password[i]);
                    ASSERT_NE(index, std::string::npos);
                    ++counts[i][index];
                }
                previous = password;
            }
        }
        for (std::size_t i = 0; i < kLength; ++i) {
            const double p = QuorvaneTest::UniformChiSquarePValue(counts[i]);
            EXPECT_GT(p, QuorvaneTest::kAlpha)
                << perCall << " a call, position " << i << " (p = " << p << ")";
        }
    }
}
