// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

// Building the text of a report into a fixed buffer. Everything here, unless it says otherwise,
// allocates nothing and makes only calls that are safe in a signal handler, so a fatal fault
// can use it as well as an ordinary exception.
namespace CrashReport {

// The id of the calling thread as the system lists it (the Linux tid).
long CurrentThreadId() noexcept;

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

// The separator line, the time (UTC, ISO 8601), the program and its version, the process id,
// and the operating system with its kernel.
void AddHeader(TReportText &text, const char *version) noexcept;
// The failing thread, then every thread of the process.
void AddThreads(TReportText &text, long failingThread) noexcept;
// The processor registers from a signal handler's context.
void AddRegisters(TReportText &text, const void *signalContext) noexcept;
// The instruction address a signal handler's context stops at, or 0 when unknown.
std::uintptr_t InstructionAddress(const void *signalContext) noexcept;
// The machine code around address, only when it lies in an executable mapping of a file, read
// without touching memory that might fault.
void AddCode(TReportText &text, std::uintptr_t address) noexcept;
// count bytes of code read from address from, in rows of 16 after their address, the byte at
// address marked.
void AddCodeBytes(TReportText &text, std::uintptr_t from, const unsigned char *bytes,
                  std::size_t count, std::uintptr_t address) noexcept;
// The call stack as function names and offsets. demangle makes the names readable but
// allocates: never in a signal handler.
void AddCallStack(TReportText &text, const char *title, bool demangle) noexcept;
// The same for frames recorded earlier (count of them, innermost first).
void AddFrames(TReportText &text, const char *title, void *const *frames, int count,
               bool demangle) noexcept;
// The most frames a call stack lists.
inline constexpr int kStackDepth = 64;
void AddHardware(TReportText &text) noexcept;
// The files mapped into the process (executable and libraries), each once.
void AddModules(TReportText &text) noexcept;
// The processes running on the machine, by id and name.
void AddProcesses(TReportText &text) noexcept;
// The name of a signal ("SIGSEGV") and what it means.
const char *SignalName(int signal) noexcept;
const char *SignalMeaning(int signal) noexcept;

} // namespace CrashReport
