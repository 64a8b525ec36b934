// SPDX-License-Identifier: MIT
#include "UserText.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace UserText {

namespace {

template <typename Char> bool IsWholeNumber(std::basic_string_view<Char> text)
{
    if (!text.empty() && IsSign(text.front())) {
        text.remove_prefix(1);
    }
    return std::all_of(text.begin(), text.end(), IsDigit<Char>);
}

template <typename Char> std::optional<std::int32_t> Parse(std::basic_string_view<Char> text)
{
    if (!IsWholeNumber(text)) {
        return std::nullopt;
    }
    const bool negative = !text.empty() && text.front() == Char('-');
    if (!text.empty() && IsSign(text.front())) {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // Anything beyond this magnitude saturates, so the arithmetic below stays far from overflow.
    constexpr std::int64_t kCap = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (const Char c : text) {
        magnitude = std::min(kCap, magnitude * 10 + (c - Char('0')));
    }
    const std::int64_t number = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(number, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
}

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// The decimal exponent beyond which a number is far outside the int32 range, or far below one
// half, whatever digits it has: it caps the exponent read, so that none overflows.
constexpr std::int64_t kExponentCap = std::int64_t{1} << 40;

// The magnitude of 0.digits x 10^point, rounded half away from zero and saturated to kCap, for
// digits that start with a non-zero digit.
std::int64_t RoundedMagnitude(std::u16string_view digits, std::int64_t point)
{
    constexpr std::int64_t kCap = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    if (digits.empty() || point < 0) {
        return 0; // below 0.1
    }
    if (point > 10) {
        return kCap; // at least 10^10
    }
    std::int64_t whole = 0;
    for (std::int64_t k = 0; k < point; ++k) {
        const auto at = static_cast<std::size_t>(k);
        whole = (whole * 10) + (at < digits.size() ? digits[at] - u'0' : 0);
    }
    const auto first = static_cast<std::size_t>(point); // the first digit after the point
    const bool roundUp = first < digits.size() && digits[first] >= u'5';
    return std::min(kCap, whole + (roundUp ? 1 : 0));
}

// The length of the well-formed UTF-8 sequence that starts text[at], with its code point, or 0
// when the bytes there are not one (a stray continuation byte, a cut-off sequence, an overlong
// form, a surrogate or a value beyond U+10FFFF).
std::size_t Utf8Sequence(std::string_view text, std::size_t at, char32_t &codePoint)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t smallest = 0;
    if (lead < 0x80U) {
        codePoint = lead;
        return 1;
    }
    if ((lead & 0xe0U) == 0xc0U) {
        length = 2;
        codePoint = lead & 0x1fU;
        smallest = 0x80;
    } else if ((lead & 0xf0U) == 0xe0U) {
        length = 3;
        codePoint = lead & 0x0fU;
        smallest = 0x800;
    } else if ((lead & 0xf8U) == 0xf0U) {
        length = 4;
        codePoint = lead & 0x07U;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < length) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xc0U) != 0x80U) {
            return 0;
        }
        codePoint = (codePoint << 6U) | (next & 0x3fU);
    }
    if (codePoint < smallest || codePoint > 0x10ffff ||
        (codePoint >= 0xd800 && codePoint <= 0xdfff)) {
        return 0;
    }
    return length;
}

} // namespace

bool IsWholeNumberText(std::u16string_view text)
{
    return IsWholeNumber(text);
}

std::optional<std::int32_t> ParseWholeNumber(std::u16string_view text)
{
    return Parse(text);
}

std::optional<std::int32_t> ParseWholeNumber(std::string_view text)
{
    return Parse(text);
}

std::optional<std::int32_t> ParseNumber(std::u16string_view text)
{
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    const bool negative = !text.empty() && text.front() == u'-';
    if (!text.empty() && IsSign(text.front())) {
        text.remove_prefix(1);
    }
    // The number is 0.digits x 10^point, digits starting at the first non-zero digit.
    std::size_t at = 0;
    std::u16string digits;
    std::int64_t point = 0;
    bool anyDigit = false;
    bool seenPoint = false;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at];
        if (c == u'.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (!IsDigit(c)) {
            break;
        }
        anyDigit = true;
        if (digits.empty() && c == u'0') {
            point -= seenPoint ? 1 : 0; // a zero after the point moves the digits down
            continue;
        }
        digits.push_back(c);
        point += seenPoint ? 0 : 1;
    }
    if (!anyDigit) {
        return std::nullopt;
    }
    std::int64_t exponent = 0;
    if (at < text.size()) {
        if (text[at] != u'e' && text[at] != u'E') {
            return std::nullopt;
        }
        ++at;
        const bool negativeExponent = at < text.size() && text[at] == u'-';
        if (at < text.size() && IsSign(text[at])) {
            ++at;
        }
        if (at == text.size()) {
            return std::nullopt;
        }
        for (; at < text.size(); ++at) {
            if (!IsDigit(text[at])) {
                return std::nullopt;
            }
            exponent = std::min(kExponentCap, (exponent * 10) + (text[at] - u'0'));
        }
        exponent = negativeExponent ? -exponent : exponent;
    }
    const std::int64_t magnitude = RoundedMagnitude(digits, point + exponent);
    const std::int64_t number = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(number, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
}

std::string Quoted(std::string_view text)
{
    return '\'' + Escaped(text) + '\'';
}

std::string Escaped(std::string_view text)
{
    constexpr std::string_view kHex = "0123456789abcdef";
    std::string escaped;
    for (std::size_t at = 0; at < text.size();) {
        char32_t codePoint = 0;
        const std::size_t length = Utf8Sequence(text, at, codePoint);
        const bool control = codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f);
        if (length != 0 && !control) {
            escaped += text.substr(at, length);
            at += length;
            continue;
        }
        for (std::size_t k = 0; k < std::max<std::size_t>(length, 1); ++k) {
            const auto byte = static_cast<unsigned char>(text[at + k]);
            escaped += "\\x";
            escaped += kHex[byte >> 4U];
            escaped += kHex[byte & 0x0fU];
        }
        at += std::max<std::size_t>(length, 1);
    }
    return escaped;
}

} // namespace UserText
