// SPDX-License-Identifier: MIT
// Text a user gives the program, read one way wherever it arrives: a whole number as the
// command line takes it and the length field lets it be typed, a number as the length field
// reads what is pasted into it, and an argument quoted for a message on a terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace UserText {

// An ASCII digit, and the signs a number may start with; other scripts' digits are not taken.
template <typename Char> constexpr bool IsDigit(Char c)
{
    return c >= Char('0') && c <= Char('9');
}
template <typename Char> constexpr bool IsSign(Char c)
{
    return c == Char('+') || c == Char('-');
}

// Whether text has the form a whole number is typed in: an optional leading "+" or "-", then
// ASCII digits only ([+-]?[0-9]*; empty text and a lone sign have it too).
bool IsWholeNumberText(std::u16string_view text);

// The number such text stands for, saturated to the int32 range so that no length of text
// overflows; nothing when the text has another form or holds no digit.
std::optional<std::int32_t> ParseWholeNumber(std::u16string_view text);
std::optional<std::int32_t> ParseWholeNumber(std::string_view text);

// The number text stands for as people write numbers, rounded half away from zero to a whole
// number and saturated to the int32 range: white space around it (space, tab, line breaks) is
// ignored, a "+" or "-" may lead, the ASCII digits may hold one decimal point ("12.7", "4.",
// ".5") and be followed by an exponent ("1e1", "2.5E-1"). Exact however long the text: 12.5
// gives 13 and 12.4999... gives 12. Nothing when the text has another form or holds no digit.
std::optional<std::int32_t> ParseNumber(std::u16string_view text);

// The argument as the user typed it, in single quotes, for a one-line message. Control
// characters (C0, DEL and the C1 range U+0080-U+009F, which terminals also obey) and bytes that
// are not UTF-8 are written as \xNN escapes, so the message stays on one line and cannot drive
// the terminal; every other character is kept as it is.
std::string Quoted(std::string_view text);

// The same text with the same escapes, without the quotes: for text from outside (an
// environment variable in a toolkit's message) inside a message of the program's own.
std::string Escaped(std::string_view text);

} // namespace UserText
