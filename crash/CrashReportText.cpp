// SPDX-License-Identifier: MIT
#include "CrashReportText.h"

#include "CrashReportFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace CrashReport {
namespace {

// Room for the longer closing line, its newline in front and the terminating zero.
constexpr std::size_t kReserve = std::max(kEndMarker.size(), kCutMarker.size()) + 2;
constexpr std::string_view kHexDigits = "0123456789abcdef";

} // namespace

void Padded(TReportText &text, unsigned value, unsigned width) noexcept
{
    std::array<char, 10> digits{};
    unsigned count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < digits.size());
    for (; width > count; --width) {
        text.Text("0");
    }
    while (count > 0) {
        text.Text(&digits[--count], 1);
    }
}

void Timestamp(TReportText &text, unsigned year, unsigned month, unsigned day, unsigned hour,
               unsigned minute, unsigned second) noexcept
{
    Padded(text, year, 4);
    text.Text("-");
    Padded(text, month, 2);
    text.Text("-");
    Padded(text, day, 2);
    text.Text("T");
    Padded(text, hour, 2);
    text.Text(":");
    Padded(text, minute, 2);
    text.Text(":");
    Padded(text, second, 2);
    text.Text("Z");
}

void CivilFromDays(long long days, unsigned &year, unsigned &month, unsigned &day) noexcept
{
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long dayOfEra = z - era * 146097;
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<unsigned>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<unsigned>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<unsigned>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

TReportText::TReportText(char *buffer, std::size_t capacity) noexcept
    : buffer_(buffer), capacity_(capacity), limit_(capacity > kReserve ? capacity - kReserve : 0)
{}

TReportText &TReportText::Text(const char *text, std::size_t length) noexcept
{
    const std::size_t room = limit_ - size_;
    const std::size_t taken = length <= room ? length : room;
    std::memcpy(buffer_ + size_, text, taken);
    size_ += taken;
    truncated_ = truncated_ || taken < length;
    return *this;
}

TReportText &TReportText::Text(const char *text) noexcept
{
    return Text(text, std::strlen(text));
}

TReportText &TReportText::Untrusted(const char *text, std::size_t length) noexcept
{
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            const std::array<char, 4> escaped = {'\\', 'x', kHexDigits[c >> 4], kHexDigits[c & 15]};
            Text(escaped.data(), escaped.size());
        } else {
            Text(&text[i], 1);
        }
    }
    return *this;
}

TReportText &TReportText::Untrusted(const char *text) noexcept
{
    return Untrusted(text, std::strlen(text));
}

TReportText &TReportText::Decimal(std::uint64_t value) noexcept
{
    std::array<char, 20> digits{};
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0) {
        Text(&digits[--count], 1);
    }
    return *this;
}

TReportText &TReportText::Signed(std::int64_t value) noexcept
{
    if (value < 0) {
        Text("-");
        return Decimal(~static_cast<std::uint64_t>(value) + 1);
    }
    return Decimal(static_cast<std::uint64_t>(value));
}

TReportText &TReportText::Hex(std::uint64_t value, int minDigits) noexcept
{
    std::array<char, 16> digits{};
    std::size_t count = 0;
    do {
        digits[count++] = kHexDigits[value & 15];
        value >>= 4;
    } while (value > 0);
    Text("0x");
    for (auto pad = static_cast<int>(count); pad < minDigits; ++pad) {
        Text("0");
    }
    while (count > 0) {
        Text(&digits[--count], 1);
    }
    return *this;
}

TReportText &TReportText::Byte(unsigned char value) noexcept
{
    const std::array<char, 2> digits = {kHexDigits[value >> 4], kHexDigits[value & 15]};
    return Text(digits.data(), digits.size());
}

void TReportText::Close() noexcept
{
    limit_ = capacity_ > 0 ? capacity_ - 1 : 0;
    if (size_ > 0 && buffer_[size_ - 1] != '\n') {
        Text("\n");
    }
    const std::string_view closing = truncated_ ? kCutMarker : kEndMarker;
    Text(closing.data(), closing.size());
}

const char *TReportText::CString() noexcept
{
    if (capacity_ == 0) {
        return "";
    }
    buffer_[size_ < capacity_ ? size_ : capacity_ - 1] = '\0';
    return buffer_;
}

void AddCodeBytes(TReportText &text, std::uintptr_t from, const unsigned char *bytes,
                  std::size_t count, std::uintptr_t address) noexcept
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::uintptr_t at = from + i;
        if (i % 16 == 0) {
            text.Text("  ").Hex(at, 16).Text(":");
        }
        text.Text(at == address ? " [" : " ").Byte(bytes[i]).Text(at == address ? "]" : "");
        if (i % 16 == 15) {
            text.Line();
        }
    }
    if (count % 16 != 0) {
        text.Line();
    }
}

} // namespace CrashReport
