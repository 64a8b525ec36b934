// SPDX-License-Identifier: MIT
// The report's sections that every POSIX system writes alike: the header and the call stacks.
// What each system lists of its threads, code, hardware, modules and processes is in a file of
// its own (CrashReportSections_linux.cpp, CrashReportSections_mac.cpp), and so is each
// processor's register dump (CrashReportRegisters_*.cpp), chosen in CMakeLists.txt.
#include "CrashPort.h"
#include "CrashReportFile.h"

#include <array>
#include <climits>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#if defined(__GNUC__) || defined(__clang__)
#include <cstdlib>
#include <cxxabi.h>
#include <string>
#endif

namespace CrashReport {
namespace {

// The two ends of a pipe, each closed when it goes out of scope.
struct TPipe {
    FileIo::TScopedHandle reading;
    FileIo::TScopedHandle writing;
};

// One frame of the call stack through backtrace_symbols_fd, which is safe in a signal handler
// but writes only to a file: a pipe brings the line back.
std::size_t SymbolizeFrame(void *frame, const TPipe &pipe, char *line, std::size_t capacity)
{
    backtrace_symbols_fd(&frame, 1, pipe.writing.Get());
    std::size_t length = FileIo::ReadUntil(pipe.reading.Get(), line, capacity, '\n');
    // Drain whatever did not fit, so it cannot end up in front of the next frame.
    std::array<char, 256> rest{};
    while (length == capacity && read(pipe.reading.Get(), rest.data(), rest.size()) > 0) {
    }
    while (length > 0 && line[length - 1] == '\n') {
        --length;
    }
    return length;
}

// A pipe whose reading end does not block, or none.
TPipe OpenPipe()
{
    std::array<int, 2> ends{};
    if (pipe(ends.data()) != 0) {
        return {};
    }
    TPipe opened{FileIo::TScopedHandle(ends[0]), FileIo::TScopedHandle(ends[1])};
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    return opened;
}

#if defined(__GNUC__) || defined(__clang__)

// "module(mangled+0x1c)[0x...]" with the mangled name made readable. Allocates.
void AddDemangled(TReportText &text, const char *line, std::size_t length)
{
    const char *open = static_cast<const char *>(std::memchr(line, '(', length));
    const char *end = line + length;
    const char *name = open != nullptr ? open + 1 : end;
    const char *nameEnd = name;
    while (nameEnd < end && *nameEnd != '+' && *nameEnd != ')') {
        ++nameEnd;
    }
    int status = -1;
    char *readable = nullptr;
    if (nameEnd > name) {
        const std::string mangled(name, nameEnd);
        readable = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    }
    if (status != 0 || readable == nullptr) {
        text.Untrusted(line, length);
    } else {
        text.Untrusted(line, static_cast<std::size_t>(name - line));
        text.Untrusted(readable);
        text.Untrusted(nameEnd, static_cast<std::size_t>(end - nameEnd));
    }
    std::free(readable);
}

#else

void AddDemangled(TReportText &text, const char *line, std::size_t length)
{
    text.Untrusted(line, length);
}

#endif

} // namespace

void AddHeader(TReportText &text, const char *version) noexcept
{
    text.Text(kSeparator.data(), kSeparator.size()).Line();

    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    const auto seconds = static_cast<long long>(now.tv_sec);
    const long long days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    const long long inDay = seconds - days * 86400;
    unsigned year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days, year, month, day);
    text.Text("Time: ");
    Timestamp(text, year, month, day, static_cast<unsigned>(inDay / 3600),
              static_cast<unsigned>(inDay / 60 % 60), static_cast<unsigned>(inDay % 60));
    text.Line();

    text.Text("Program: Quorvane ").Untrusted(version).Text(", process ");
    text.Decimal(static_cast<std::uint64_t>(getpid())).Line();

    struct utsname system = {};
    text.Text("System: ");
    if (uname(&system) == 0) {
        text.Untrusted(system.sysname).Text(" ").Untrusted(system.release).Text(" ");
        text.Untrusted(system.version).Text(" ").Untrusted(system.machine);
    } else {
        text.Text("unknown");
    }
    text.Line();
}

void AddCallStack(TReportText &text, const char *title, bool demangle) noexcept
{
    std::array<void *, kStackDepth> frames{};
    const int count = backtrace(frames.data(), kStackDepth);
    // The first frame is this function.
    AddFrames(text, title, frames.data() + 1, count > 1 ? count - 1 : 0, demangle);
}

void AddFrames(TReportText &text, const char *title, void *const *frames, int count,
               bool demangle) noexcept
{
    text.Text("Call stack (").Text(title).Text("):").Line();
    const TPipe symbols = OpenPipe();
    const bool piped = symbols.reading.Valid();
    std::array<char, PATH_MAX + 512> line{};
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        text.Text("  ");
        const std::size_t length =
            piped ? SymbolizeFrame(frames[i], symbols, line.data(), line.size()) : 0;
        if (length == 0) {
            text.Hex(reinterpret_cast<std::uintptr_t>(frames[i]));
        } else if (demangle) {
            AddDemangled(text, line.data(), length);
        } else {
            text.Untrusted(line.data(), length);
        }
        text.Line();
    }
}

} // namespace CrashReport
