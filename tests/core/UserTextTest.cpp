// SPDX-License-Identifier: MIT
// Text from users, read one way for the window and the command line: whole numbers as the length
// field and quorvane-cli take them, and arguments quoted for a terminal.
#include "UserText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

} // namespace

TEST(UserText, WholeNumbersReadAlikeInBytesAndInUtf16)
{
    struct TRow {
        std::string_view text;
        std::optional<std::int32_t> number;
    };
    const auto rows = std::to_array<TRow>({
        {"16", 16},
        {"+16", 16}, // the field takes a leading plus, so the command line does
        {"-12", -12},
        {"008", 8},
        {"+0", 0},
        {"2147483647", kMax},
        {"99999999999999999999999", kMax}, // saturates, never wraps
        {"4294967308", kMax},              // 2^32 + 12 would wrap to 12 in 32 bits
        {"-99999999999999999999999", kMin},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"++1", std::nullopt},
        {"1+", std::nullopt},
        {" 12", std::nullopt},
        {"12x", std::nullopt},
        {"12.0", std::nullopt},
        {"\xd9\xa1", std::nullopt}, // ARABIC-INDIC DIGIT ONE: ASCII digits only
    });
    for (const auto &row : rows) {
        EXPECT_EQ(UserText::ParseWholeNumber(row.text), row.number) << row.text;
        const std::u16string wide(row.text.begin(), row.text.end());
        EXPECT_EQ(UserText::ParseWholeNumber(wide), row.number) << row.text;
    }
    EXPECT_EQ(UserText::ParseWholeNumber(std::u16string_view(u"\u0661")), std::nullopt);
    for (const std::u16string_view form : {u"", u"+", u"-", u"-007", u"+60"}) {
        EXPECT_TRUE(UserText::IsWholeNumberText(form));
    }
    for (const std::u16string_view other : {u" 1", u"1-", u"+-1", u"6.", u"\u0661"}) {
        EXPECT_FALSE(UserText::IsWholeNumberText(other));
    }
}

// The length field's reading of a pasted number: the number it is, rounded, never 6 for want of
// a form.
TEST(UserText, NumbersAsPeopleWriteThemAreReadRounded)
{
    struct TRow {
        std::u16string_view text;
        std::optional<std::int32_t> number;
    };
    const auto rows = std::to_array<TRow>({
        {u"12.7", 13},
        {u" 30", 30},
        {u"30 ", 30},
        {u"\t42\r\n", 42},
        {u"1e1", 10},
        {u"1.5E1", 15},
        {u"250e-1", 25},
        {u"+16", 16},
        {u"-12.7", -13},
        {u"12.5", 13},                       // half away from zero
        {u"12.49999999999999999999999", 12}, // exact: a double would make this 12.5
        {u"-0.5", -1},
        {u"0.4", 0},
        {u"4.", 4},
        {u".5", 1},
        {u"007.00", 7},
        {u"0.000000000000000000000000006e28", 60},
        {u"2147483647", kMax},
        {u"1e10", kMax},
        {u"-1e10", kMin},
        {u"1e99999999999999999999", kMax}, // the exponent saturates too
        {u"9e-99999999999999999999", 0},
        {u"99999999999999999999999", kMax},
        {u"", std::nullopt},
        {u"  ", std::nullopt},
        {u"+", std::nullopt},
        {u".", std::nullopt},
        {u"-.", std::nullopt},
        {u"1e", std::nullopt},
        {u"1e+", std::nullopt},
        {u"e5", std::nullopt},
        {u"1.2.3", std::nullopt},
        {u"+-1", std::nullopt},
        {u"- 1", std::nullopt},
        {u"1 2", std::nullopt},
        {u"12x", std::nullopt},
        {u"0x10", std::nullopt},
        {u"1,5", std::nullopt},
        {u"inf", std::nullopt},
        {u"nan", std::nullopt},
        {u"\u00a030", std::nullopt},     // white space is ASCII's only
        {u"\u0661\u0662", std::nullopt}, // ASCII digits only
        {u"\uff11\uff12", std::nullopt},
    });
    for (const auto &row : rows) {
        const std::string shown(row.text.begin(), row.text.end()); // ASCII rows read in full
        EXPECT_EQ(UserText::ParseNumber(row.text), row.number) << shown;
    }
}

TEST(UserText, QuotedEscapesWhatCouldDriveATerminal)
{
    struct TRow {
        std::string_view text;
        std::string_view quoted;
    };
    const auto rows = std::to_array<TRow>({
        {"--bogus", "'--bogus'"},
        {"", "''"},
        {"1\n2\x1b[31m", "'1\\x0a2\\x1b[31m'"},
        {"a\x7f", "'a\\x7f'"},
        // C1 controls as UTF-8 (CSI, and the last of them); U+00A0 is the first printable after.
        {"\xc2\x9b"
         "31m\xc2\x9f\xc2\xa0",
         "'\\xc2\\x9b31m\\xc2\\x9f\xc2\xa0'"},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x94\x91", "'\xc3\xa9\xe2\x82\xac\xf0\x9f\x94\x91'"},
        // Not UTF-8: a stray continuation byte, an overlong slash, a surrogate, a value past
        // U+10FFFF, a byte that never starts a character and a sequence cut off by the end.
        {"\x80"
         "a\xc0\xaf"
         "b\xed\xa0\x80"
         "c\xf4\x90\x80\x80"
         "d\xff\xe2\x82",
         R"('\x80a\xc0\xafb\xed\xa0\x80c\xf4\x90\x80\x80d\xff\xe2\x82')"},
    });
    for (const auto &row : rows) {
        EXPECT_EQ(UserText::Quoted(row.text), row.quoted);
    }
}
