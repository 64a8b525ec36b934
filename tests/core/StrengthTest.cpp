// SPDX-License-Identifier: MIT
// The exact strength: the big counts it rests on, inclusion-exclusion against counting every
// string by hand, and the whole bits that the window and quorvane-cli show.
#include "Strength.h"

#include "CommonMethods.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using QuorvaneCore::CountPasswords;
using QuorvaneCore::PasswordStrength;
using QuorvaneCore::TBigCount;

namespace {

// Every string of the length over the classes' union, counted one by one: those that hold
// every class when everyClass is set, all of them otherwise.
std::uint64_t BruteForceCount(std::uint32_t length, const std::vector<std::size_t> &classSizes,
                              bool everyClass)
{
    std::vector<std::size_t> classOf;
    for (std::size_t k = 0; k < classSizes.size(); ++k) {
        classOf.insert(classOf.end(), classSizes[k], k);
    }
    const std::uint64_t pool = classOf.size();
    std::uint64_t strings = 1;
    for (std::uint32_t i = 0; i < length; ++i) {
        strings *= pool;
    }
    const unsigned all = (1U << classSizes.size()) - 1U;
    std::uint64_t count = 0;
    for (std::uint64_t s = 0; s < strings; ++s) {
        unsigned seen = 0;
        std::uint64_t rest = s;
        for (std::uint32_t i = 0; i < length; ++i) {
            seen |= 1U << classOf[rest % pool];
            rest /= pool;
        }
        if (!everyClass || seen == all) {
            ++count;
        }
    }
    return count;
}

} // namespace

TEST(Strength, InclusionExclusionMatchesCountingEveryString)
{
    // Small pools split into classes as the real ones are (several classes, sizes apart, a
    // class of one character), at the lengths where a slip in a sign or a term shows.
    const std::vector<std::vector<std::size_t>> splits = {
        {3, 2}, {2, 2, 1}, {1, 1, 1, 1}, {2, 1, 1, 2}, {4, 1}, {1, 2, 3}, {3}, {2, 3, 1, 1},
    };
    for (const auto &sizes : splits) {
        for (std::uint32_t length = 4; length <= 8; ++length) {
            for (const bool everyClass : {false, true}) {
                EXPECT_EQ(CountPasswords(length, sizes, everyClass),
                          TBigCount(BruteForceCount(length, sizes, everyClass)))
                    << "length " << length << ", " << sizes.size() << " classes, every class "
                    << everyClass;
            }
        }
    }
}

TEST(Strength, CountsBeyondAnyMachineIntegerAreExact)
{
    // Reference values from arbitrary-precision integers: 73^60, and the 60-character
    // passwords over lower, upper, digits and symbols that hold all four.
    const std::array<std::size_t, 4> classes{26, 26, 10, 11};
    EXPECT_EQ(CountPasswords(60, classes, false).ToDecimal(),
              "63004505490614349403472876804262092898354855712602865353975103009677185357197511"
              "04212854744630240176552282741601");
    EXPECT_EQ(CountPasswords(60, classes, true).ToDecimal(),
              "62991880940149094010185306085372012611669867846978056551957057642545788407539965"
              "32850381663445961656426347881600");
    EXPECT_EQ(CountPasswords(6, classes, true).ToDecimal(), "39172848000");
    EXPECT_EQ(TBigCount::Power(2, 64).ToDecimal(), "18446744073709551616");
    EXPECT_EQ(TBigCount::Power(2, 64).BitLength(), 65U);
    EXPECT_EQ(TBigCount().ToDecimal(), "0");
}

TEST(Strength, BigCountArithmetic)
{
    TBigCount value = TBigCount::Power(2, 96);
    value -= TBigCount(1);
    EXPECT_EQ(value.ToDecimal(), "79228162514264337593543950335"); // a borrow through three limbs
    value += TBigCount(1);
    EXPECT_EQ(value, TBigCount::Power(2, 96)); // a carry through them
    EXPECT_THROW(TBigCount(3) -= TBigCount(4), std::domain_error);
    TBigCount zero(5);
    zero -= TBigCount(5);
    EXPECT_TRUE(zero.IsZero());
    EXPECT_EQ(zero.BitLength(), 0U);
}

TEST(Strength, WindowPoolsInWholeBitsRoundedDown)
{
    // floor(length x log2(pool)) for the eight pools at the shortest, default and longest
    // lengths, from exact integers. 12 x log2(64) would be exactly 72; none of these is.
    struct TRow {
        bool numbers;
        bool symbols;
        bool upper;
        std::array<std::int32_t, 3> bits; // at 6, 12 and 60 characters
    };
    const auto rows = std::to_array<TRow>({
        {false, false, false, {34, 68, 342}}, // 52
        {true, false, false, {35, 71, 357}},  // 62
        {false, true, false, {35, 71, 358}},  // 63
        {true, true, false, {37, 74, 371}},   // 73
        {false, false, true, {28, 56, 282}},  // 26
        {true, false, true, {31, 62, 310}},   // 36
        {false, true, true, {31, 62, 312}},   // 37
        {true, true, true, {33, 66, 333}},    // 47
    });
    const std::array<std::int32_t, 3> lengths{6, 12, 60};
    for (const auto &row : rows) {
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            const auto strength = CommonMethods::PasswordStrength(
                lengths[i], CommonMethods::TWindowSettings{row.numbers, row.symbols, row.upper});
            EXPECT_EQ(strength.WholeBits, row.bits[i])
                << lengths[i] << " characters, numbers " << row.numbers << ", symbols "
                << row.symbols << ", upper " << row.upper;
            EXPECT_GE(strength.Bits, strength.WholeBits);
            EXPECT_LT(strength.Bits, strength.WholeBits + 1);
        }
    }
}

TEST(Strength, EveryClassCostsTheBitsOfThePasswordsItLeavesOut)
{
    const std::array<std::size_t, 3> lettersDigits{26, 26, 10};
    EXPECT_EQ(PasswordStrength(12, lettersDigits, false).WholeBits, 71);
    EXPECT_NEAR(PasswordStrength(12, lettersDigits, true).Bits, 71.2593, 1e-4);
    // A power of two is whole: its floor is itself, not one less.
    const std::array<std::size_t, 1> sixtyFour{64};
    EXPECT_EQ(PasswordStrength(12, sixtyFour, false).WholeBits, 72);
    EXPECT_DOUBLE_EQ(PasswordStrength(12, sixtyFour, false).Bits, 72.0);
}

TEST(Strength, NoPasswordFitsIsAnError)
{
    const std::array<std::size_t, 4> four{26, 26, 10, 11};
    EXPECT_THROW((void)PasswordStrength(3, four, true), std::invalid_argument);
    EXPECT_EQ(PasswordStrength(4, four, true).WholeBits, 20); // 4! x 26 x 26 x 10 x 11 = 1784640
    const std::array<std::size_t, 2> emptyClass{26, 0};
    EXPECT_THROW((void)PasswordStrength(6, emptyClass, true), std::invalid_argument);
}
