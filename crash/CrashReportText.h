// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

// Building the text of a report into a fixed buffer, shared by every platform (the sections
// each platform writes are listed in CrashPort.h). Everything here allocates nothing and makes
// only calls that are safe in a signal handler, so a fatal fault can use it as well as an
// ordinary exception.
namespace CrashReport {

// Text appended into a caller's buffer; what does not fit is dropped and remembered, and the
// report is then closed with the cut marker instead of its end line.
class TReportText {
public:
    TReportText(char *buffer, std::size_t capacity) noexcept;

    // Our own text: labels and fixed words.
    TReportText &Text(const char *text) noexcept;
    TReportText &Text(const char *text, std::size_t length) noexcept;
    // Text from outside (a message, a file name, a process name): control characters are
    // written as \xNN so it can never start a line of its own.
    TReportText &Untrusted(const char *text, std::size_t length) noexcept;
    TReportText &Untrusted(const char *text) noexcept;
    TReportText &Decimal(std::uint64_t value) noexcept;
    TReportText &Signed(std::int64_t value) noexcept;
    // 0x followed by at least minDigits hexadecimal digits.
    TReportText &Hex(std::uint64_t value, int minDigits = 1) noexcept;
    // Two hexadecimal digits, no prefix.
    TReportText &Byte(unsigned char value) noexcept;
    TReportText &Line() noexcept { return Text("\n"); }

    // Ends the report with its end line, or with the cut marker when something was dropped.
    void Close() noexcept;

    const char *Data() const noexcept { return buffer_; }
    std::size_t Size() const noexcept { return size_; }
    bool Truncated() const noexcept { return truncated_; }
    // The text so far as a C string (a path being composed, for instance).
    const char *CString() noexcept;

private:
    char *buffer_;
    std::size_t capacity_;
    std::size_t limit_; // capacity minus the room kept for the closing line
    std::size_t size_ = 0;
    bool truncated_ = false;
};

// value in decimal, with leading zeros to width digits.
void Padded(TReportText &text, unsigned value, unsigned width) noexcept;
// A time as ISO 8601 in UTC: 2026-12-24T04:41:49Z.
void Timestamp(TReportText &text, unsigned year, unsigned month, unsigned day, unsigned hour,
               unsigned minute, unsigned second) noexcept;
// The calendar date of a day count since 1970-01-01 (proleptic Gregorian), computed by hand
// because gmtime is not safe in a signal handler.
void CivilFromDays(long long days, unsigned &year, unsigned &month, unsigned &day) noexcept;

// count bytes of code read from address from, in rows of 16 after their address, the byte at
// address marked.
void AddCodeBytes(TReportText &text, std::uintptr_t from, const unsigned char *bytes,
                  std::size_t count, std::uintptr_t address) noexcept;
// The most frames a call stack lists.
inline constexpr int kStackDepth = 64;

} // namespace CrashReport
