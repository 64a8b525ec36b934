#include "CrashReportText.h"

#include "CrashReportFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>
#endif

#ifdef __linux__
#include <cstddef>
#include <dirent.h>
#include <sys/uio.h>
#include <ucontext.h>
#endif

#ifdef __APPLE__
#include <pthread.h>
#include <sys/sysctl.h>
#endif

#if defined(__GNUC__) || defined(__clang__)
#include <cstdlib>
#include <cxxabi.h>
#include <string>
#endif

namespace CrashReport {
namespace {

constexpr std::string_view EndLine = "----- end of report -----\n";
// Room for the longer closing line, its newline in front and the terminating zero.
constexpr std::size_t Reserve = std::max(EndLine.size(), CutMarker.size()) + 2;
constexpr std::string_view HexDigits = "0123456789abcdef";
constexpr int StackDepth = 64;

void Padded(TReportText &text, unsigned value, unsigned width)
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
               unsigned minute, unsigned second)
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

#ifndef _WIN32

// The calendar date of a day count since 1970-01-01 (proleptic Gregorian), computed by hand
// because gmtime is not safe in a signal handler.
void CivilFromDays(long long days, unsigned &year, unsigned &month, unsigned &day)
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

#endif // !_WIN32

#ifdef __linux__

// Reads a whole small file (a /proc entry) into buffer, without its final newline.
std::size_t ReadSmallFile(const char *path, char *buffer, std::size_t capacity)
{
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return 0;
    }
    std::size_t size = 0;
    while (size < capacity) {
        const ssize_t done = read(file, buffer + size, capacity - size);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            break;
        }
        size += static_cast<std::size_t>(done);
    }
    close(file);
    while (size > 0 && buffer[size - 1] == '\n') {
        --size;
    }
    return size;
}

// Reads a file line by line through a fixed buffer; a line longer than the buffer is cut.
class TLineReader {
public:
    explicit TLineReader(const char *path) : file_(open(path, O_RDONLY | O_CLOEXEC)) {}
    ~TLineReader()
    {
        if (file_ >= 0) {
            close(file_);
        }
    }
    TLineReader(const TLineReader &) = delete;
    TLineReader &operator=(const TLineReader &) = delete;
    TLineReader(TLineReader &&) = delete;
    TLineReader &operator=(TLineReader &&) = delete;

    bool Next(const char *&line, std::size_t &length)
    {
        for (;;) {
            char *newline =
                static_cast<char *>(std::memchr(buffer_.data() + begin_, '\n', end_ - begin_));
            const bool full = begin_ == 0 && end_ == buffer_.size();
            if (newline != nullptr || full || (ended_ && end_ > begin_)) {
                const std::size_t stop =
                    newline != nullptr ? static_cast<std::size_t>(newline - buffer_.data()) : end_;
                const bool rest = skipping_;
                skipping_ = newline == nullptr && !ended_;
                line = buffer_.data() + begin_;
                length = stop - begin_;
                begin_ = newline != nullptr ? stop + 1 : stop;
                if (!rest) {
                    return true;
                }
                continue;
            }
            if (ended_ || file_ < 0) {
                return false;
            }
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
            const ssize_t done = read(file_, buffer_.data() + end_, buffer_.size() - end_);
            if (done < 0 && errno == EINTR) {
                continue;
            }
            if (done <= 0) {
                ended_ = true;
            } else {
                end_ += static_cast<std::size_t>(done);
            }
        }
    }

private:
    int file_;
    std::array<char, 4096> buffer_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    bool skipping_ = false; // the line just returned was cut: the next piece is its rest
};

bool StartsWith(const char *line, std::size_t length, const char *prefix)
{
    const std::size_t prefixLength = std::strlen(prefix);
    return length >= prefixLength && std::memcmp(line, prefix, prefixLength) == 0;
}

// The text after the first ':' of a "key : value" line, without leading blanks.
void ValueOf(const char *&line, std::size_t &length)
{
    const void *colon = std::memchr(line, ':', length);
    if (colon == nullptr) {
        length = 0;
        return;
    }
    const std::size_t skip = static_cast<std::size_t>(static_cast<const char *>(colon) - line) + 1;
    line += skip;
    length -= skip;
    while (length > 0 && (*line == ' ' || *line == '\t')) {
        ++line;
        --length;
    }
}

std::uint64_t ParseNumber(const char *&text, const char *end, unsigned base)
{
    std::uint64_t value = 0;
    for (; text < end; ++text) {
        const char c = *text;
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else {
            break;
        }
        value = value * base + digit;
    }
    return value;
}

// One line of /proc/self/maps.
struct TMapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    bool readable = false;
    bool executable = false;
    const char *path = nullptr; // empty for anonymous memory
    std::size_t pathLength = 0;
};

bool ParseMapping(const char *line, std::size_t length, TMapping &mapping)
{
    const char *p = line;
    const char *end = line + length;
    mapping.start = static_cast<std::uintptr_t>(ParseNumber(p, end, 16));
    if (p >= end || *p != '-') {
        return false;
    }
    ++p;
    mapping.end = static_cast<std::uintptr_t>(ParseNumber(p, end, 16));
    if (end - p < 5) {
        return false;
    }
    mapping.readable = p[1] == 'r';
    mapping.executable = p[3] == 'x';
    // Skip the permissions, offset, device and inode fields to the path.
    for (int field = 0; field < 5; ++field) {
        while (p < end && *p != ' ') {
            ++p;
        }
        while (p < end && *p == ' ') {
            ++p;
        }
    }
    mapping.path = p;
    mapping.pathLength = static_cast<std::size_t>(end - p);
    return true;
}

// Calls visit with every entry of folder whose name is a number (process and thread ids).
template <typename Visit> void ForEachNumberedEntry(const char *folder, Visit visit)
{
    const int directory = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) {
        return;
    }
    alignas(8) std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t size = getdents64(directory, buffer.data(), buffer.size());
        if (size <= 0) {
            break;
        }
        for (std::size_t offset = 0; offset < static_cast<std::size_t>(size);) {
            unsigned short recordLength = 0;
            std::memcpy(&recordLength, buffer.data() + offset + offsetof(struct dirent64, d_reclen),
                        sizeof(recordLength));
            const char *name = buffer.data() + offset + offsetof(struct dirent64, d_name);
            const char *nameEnd = name + std::strlen(name);
            const char *p = name;
            const std::uint64_t value = ParseNumber(p, nameEnd, 10);
            if (p == nameEnd && p != name) {
                visit(value);
            }
            if (recordLength == 0) {
                break;
            }
            offset += recordLength;
        }
    }
    close(directory);
}

// Writes the content of a /proc/<folder>/<id>/<leaf> file as untrusted text.
void AddProcFile(TReportText &text, const char *folder, std::uint64_t id, const char *leaf)
{
    std::array<char, 128> pathBuffer{};
    TReportText path(pathBuffer.data(), pathBuffer.size());
    path.Text(folder).Decimal(id).Text(leaf);
    std::array<char, 256> content{};
    const std::size_t length = ReadSmallFile(path.CString(), content.data(), content.size());
    text.Untrusted(content.data(), length);
}

#endif // __linux__

#if !defined(_WIN32)

// One frame of the call stack through backtrace_symbols_fd, which is safe in a signal handler
// but writes only to a file: a pipe brings the line back.
std::size_t SymbolizeFrame(void *frame, const std::array<int, 2> &pipeEnds, char *line,
                           std::size_t capacity)
{
    backtrace_symbols_fd(&frame, 1, pipeEnds[1]);
    std::size_t length = 0;
    while (length < capacity) {
        const ssize_t done = read(pipeEnds[0], line + length, capacity - length);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            break;
        }
        length += static_cast<std::size_t>(done);
        if (line[length - 1] == '\n') {
            break;
        }
    }
    // Drain whatever did not fit, so it cannot end up in front of the next frame.
    std::array<char, 256> rest{};
    while (length == capacity && read(pipeEnds[0], rest.data(), rest.size()) > 0) {
    }
    while (length > 0 && line[length - 1] == '\n') {
        --length;
    }
    return length;
}

#endif

#if !defined(_WIN32) && (defined(__GNUC__) || defined(__clang__))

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

#elif !defined(_WIN32)

void AddDemangled(TReportText &text, const char *line, std::size_t length)
{
    text.Untrusted(line, length);
}

#endif

} // namespace

TReportText::TReportText(char *buffer, std::size_t capacity) noexcept
    : buffer_(buffer), capacity_(capacity), limit_(capacity > Reserve ? capacity - Reserve : 0)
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
            const std::array<char, 4> escaped = {'\\', 'x', HexDigits[c >> 4], HexDigits[c & 15]};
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
        digits[count++] = HexDigits[value & 15];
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
    const std::array<char, 2> digits = {HexDigits[value >> 4], HexDigits[value & 15]};
    return Text(digits.data(), digits.size());
}

void TReportText::Close() noexcept
{
    limit_ = capacity_ > 0 ? capacity_ - 1 : 0;
    if (size_ > 0 && buffer_[size_ - 1] != '\n') {
        Text("\n");
    }
    const std::string_view closing = truncated_ ? CutMarker : EndLine;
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

const char *SignalName(int signal) noexcept
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
#ifndef _WIN32
    case SIGBUS:
        return "SIGBUS";
#endif
    default:
        return "signal";
    }
}

const char *SignalMeaning(int signal) noexcept
{
    switch (signal) {
    case SIGSEGV:
        return "invalid memory access";
    case SIGILL:
        return "illegal instruction";
    case SIGFPE:
        return "arithmetic fault";
    case SIGABRT:
        return "abort";
#ifndef _WIN32
    case SIGBUS:
        return "bus error";
#endif
    default:
        return "fatal signal";
    }
}

#ifndef _WIN32

long CurrentThreadId() noexcept
{
#if defined(__linux__)
    return static_cast<long>(gettid());
#elif defined(__APPLE__)
    std::uint64_t id = 0;
    pthread_threadid_np(nullptr, &id);
    return static_cast<long>(id);
#else
    return static_cast<long>(getpid());
#endif
}

void AddHeader(TReportText &text, const char *version) noexcept
{
    text.Text(Separator.data(), Separator.size()).Line();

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

void AddThreads(TReportText &text, long failingThread) noexcept
{
    const auto process = static_cast<std::uint64_t>(getpid());
    text.Text("Thread: ").Signed(failingThread);
#ifdef __linux__
    text.Text(" ");
    AddProcFile(text, "/proc/self/task/", static_cast<std::uint64_t>(failingThread), "/comm");
#endif
    if (static_cast<std::uint64_t>(failingThread) == process) {
        text.Text(" (main thread)");
    }
    text.Line();
#ifdef __linux__
    text.Text("Threads:").Line();
    ForEachNumberedEntry("/proc/self/task", [&text, failingThread](std::uint64_t thread) {
        text.Text("  ").Decimal(thread).Text(" ");
        AddProcFile(text, "/proc/self/task/", thread, "/comm");
        if (thread == static_cast<std::uint64_t>(failingThread)) {
            text.Text("  <- failed");
        }
        text.Line();
    });
#else
    text.Text("Threads: not listed on this platform").Line();
#endif
}

std::uintptr_t InstructionAddress(const void *signalContext) noexcept
{
#if defined(__linux__) && defined(__x86_64__)
    const auto *context = static_cast<const ucontext_t *>(signalContext);
    return static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
#elif defined(__linux__) && defined(__aarch64__)
    const auto *context = static_cast<const ucontext_t *>(signalContext);
    return static_cast<std::uintptr_t>(context->uc_mcontext.pc);
#else
    static_cast<void>(signalContext);
    return 0;
#endif
}

void AddRegisters(TReportText &text, const void *signalContext) noexcept
{
    text.Text("Registers:").Line();
#if defined(__linux__) && defined(__x86_64__)
    const auto *context = static_cast<const ucontext_t *>(signalContext);
    const greg_t *registers = context->uc_mcontext.gregs;
    struct TRegister {
        const char *name;
        int index;
    };
    static constexpr auto Rows = std::to_array<TRegister>({
        {"rax", REG_RAX}, {"rbx", REG_RBX}, {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI},
        {"rdi", REG_RDI}, {"rbp", REG_RBP}, {"rsp", REG_RSP}, {"r8", REG_R8},   {"r9", REG_R9},
        {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13}, {"r14", REG_R14},
        {"r15", REG_R15}, {"rip", REG_RIP}, {"efl", REG_EFL}, {"err", REG_ERR}, {"trp", REG_TRAPNO},
    });
    int column = 0;
    for (const TRegister &row : Rows) {
        text.Text("  ").Text(row.name).Text(row.name[2] == '\0' ? "  " : " ");
        text.Hex(static_cast<std::uint64_t>(registers[row.index]), 16);
        if (++column == 4) {
            text.Line();
            column = 0;
        }
    }
#elif defined(__linux__) && defined(__aarch64__)
    const auto *context = static_cast<const ucontext_t *>(signalContext);
    for (int i = 0; i < 31; ++i) {
        text.Text("  x");
        Padded(text, static_cast<unsigned>(i), 2);
        text.Text(" ").Hex(context->uc_mcontext.regs[i], 16);
        if (i % 4 == 3) {
            text.Line();
        }
    }
    text.Text("  sp  ").Hex(context->uc_mcontext.sp, 16).Line();
    text.Text("  pc  ").Hex(context->uc_mcontext.pc, 16);
    text.Text("  pstate ").Hex(context->uc_mcontext.pstate, 8).Line();
#else
    static_cast<void>(signalContext);
    text.Text("  not listed on this processor").Line();
#endif
}

void AddCode(TReportText &text, std::uintptr_t address) noexcept
{
    text.Text("Code around ").Hex(address).Text(":").Line();
#ifdef __linux__
    // Only code of a mapped file is shown: never heap or stack memory, which may hold secrets.
    TMapping found;
    bool inCode = false;
    TLineReader maps("/proc/self/maps");
    const char *line = nullptr;
    std::size_t length = 0;
    while (!inCode && maps.Next(line, length)) {
        TMapping mapping;
        inCode = ParseMapping(line, length, mapping) && mapping.start <= address &&
                 address < mapping.end && mapping.readable && mapping.executable &&
                 mapping.pathLength > 0 && mapping.path[0] == '/';
        if (inCode) {
            found = mapping;
        }
    }
    if (!inCode) {
        text.Text("  not in the code of a loaded file").Line();
        return;
    }
    constexpr std::uintptr_t Around = 32;
    const std::uintptr_t from = address - found.start > Around ? address - Around : found.start;
    const std::uintptr_t to = found.end - address > Around ? address + Around : found.end;
    std::array<unsigned char, 2 * Around> bytes{};
    const std::size_t wanted = to - from;
    struct iovec local = {bytes.data(), wanted};
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the kernel takes the address to read as a pointer
    struct iovec remote = {reinterpret_cast<void *>(from), wanted};
    // Reading our own memory through the kernel fails with an error where a plain read of an
    // unmapped page would fault again.
    ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (got <= 0) {
        const int memory = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
        got = memory >= 0 ? pread(memory, bytes.data(), wanted, static_cast<off_t>(from)) : -1;
        if (memory >= 0) {
            close(memory);
        }
    }
    if (got <= 0) {
        text.Text("  not readable").Line();
        return;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
        const std::uintptr_t at = from + i;
        if (i % 16 == 0) {
            text.Text("  ").Hex(at, 16).Text(":");
        }
        text.Text(at == address ? " [" : " ").Byte(bytes[i]).Text(at == address ? "]" : "");
        if (i % 16 == 15) {
            text.Line();
        }
    }
    if (static_cast<std::size_t>(got) % 16 != 0) {
        text.Line();
    }
#else
    text.Text("  not listed on this platform").Line();
#endif
}

void AddCallStack(TReportText &text, const char *title, bool demangle) noexcept
{
    text.Text("Call stack (").Text(title).Text("):").Line();
    std::array<void *, StackDepth> frames{};
    const int count = backtrace(frames.data(), StackDepth);
    std::array<int, 2> pipeEnds{};
    const bool piped = pipe(pipeEnds.data()) == 0;
    if (piped) {
        fcntl(pipeEnds[0], F_SETFD, FD_CLOEXEC);
        fcntl(pipeEnds[1], F_SETFD, FD_CLOEXEC);
        fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    }
    std::array<char, PATH_MAX + 512> line{};
    // The first frame is this function.
    for (std::size_t i = 1; i < static_cast<std::size_t>(count); ++i) {
        text.Text("  ");
        const std::size_t length =
            piped ? SymbolizeFrame(frames[i], pipeEnds, line.data(), line.size()) : 0;
        if (length == 0) {
            text.Hex(reinterpret_cast<std::uintptr_t>(frames[i]));
        } else if (demangle) {
            AddDemangled(text, line.data(), length);
        } else {
            text.Untrusted(line.data(), length);
        }
        text.Line();
    }
    if (piped) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
    }
}

void AddHardware(TReportText &text) noexcept
{
    text.Text("Hardware:").Line();
#ifdef __linux__
    std::array<char, 256> model{};
    std::size_t modelLength = 0;
    std::uint64_t processors = 0;
    {
        TLineReader cpuinfo("/proc/cpuinfo");
        const char *line = nullptr;
        std::size_t length = 0;
        while (cpuinfo.Next(line, length)) {
            if (StartsWith(line, length, "processor")) {
                ++processors;
            } else if (modelLength == 0 && StartsWith(line, length, "model name")) {
                ValueOf(line, length);
                modelLength = length < model.size() ? length : model.size();
                std::memcpy(model.data(), line, modelLength);
            }
        }
    }
    text.Text("  Processor: ");
    if (modelLength > 0) {
        text.Untrusted(model.data(), modelLength);
    } else {
        struct utsname system = {};
        text.Untrusted(uname(&system) == 0 ? system.machine : "unknown");
    }
    text.Line();
    text.Text("  Logical processors: ").Decimal(processors).Line();
    TLineReader meminfo("/proc/meminfo");
    const char *line = nullptr;
    std::size_t length = 0;
    while (meminfo.Next(line, length)) {
        if (StartsWith(line, length, "MemTotal:")) {
            ValueOf(line, length);
            const char *p = line;
            const std::uint64_t kibibytes = ParseNumber(p, line + length, 10);
            text.Text("  Memory: ").Decimal(kibibytes / 1024).Text(" MiB").Line();
            break;
        }
    }
#elif defined(__APPLE__)
    char model[256] = {};
    std::size_t modelSize = sizeof(model) - 1;
    int processors = 0;
    std::size_t processorsSize = sizeof(processors);
    std::uint64_t memory = 0;
    std::size_t memorySize = sizeof(memory);
    sysctlbyname("machdep.cpu.brand_string", model, &modelSize, nullptr, 0);
    sysctlbyname("hw.logicalcpu", &processors, &processorsSize, nullptr, 0);
    sysctlbyname("hw.memsize", &memory, &memorySize, nullptr, 0);
    text.Text("  Processor: ").Untrusted(model).Line();
    text.Text("  Logical processors: ").Signed(processors).Line();
    text.Text("  Memory: ").Decimal(memory / (1024 * 1024)).Text(" MiB").Line();
#else
    text.Text("  not listed on this platform").Line();
#endif
}

void AddModules(TReportText &text) noexcept
{
    text.Text("Modules:").Line();
#ifdef __linux__
    std::array<char, PATH_MAX> previous{};
    std::size_t previousLength = 0;
    TLineReader maps("/proc/self/maps");
    const char *line = nullptr;
    std::size_t length = 0;
    while (maps.Next(line, length)) {
        TMapping mapping;
        if (!ParseMapping(line, length, mapping) || mapping.pathLength == 0 ||
            mapping.path[0] != '/') {
            continue;
        }
        if (mapping.pathLength == previousLength &&
            std::memcmp(mapping.path, previous.data(), previousLength) == 0) {
            continue;
        }
        text.Text("  ")
            .Hex(mapping.start, 12)
            .Text(" ")
            .Untrusted(mapping.path, mapping.pathLength);
        text.Line();
        previousLength = mapping.pathLength < previous.size() ? mapping.pathLength : 0;
        std::memcpy(previous.data(), mapping.path, previousLength);
    }
#else
    text.Text("  not listed on this platform").Line();
#endif
}

void AddProcesses(TReportText &text) noexcept
{
    text.Text("Processes:").Line();
#ifdef __linux__
    ForEachNumberedEntry("/proc", [&text](std::uint64_t process) {
        text.Text("  ").Decimal(process).Text(" ");
        AddProcFile(text, "/proc/", process, "/comm");
        text.Line();
    });
#else
    text.Text("  not listed on this platform").Line();
#endif
}

#else // _WIN32

long CurrentThreadId() noexcept
{
    return static_cast<long>(GetCurrentThreadId());
}

void AddHeader(TReportText &text, const char *version) noexcept
{
    text.Text(Separator.data(), Separator.size()).Line();
    SYSTEMTIME now = {};
    GetSystemTime(&now);
    text.Text("Time: ");
    Timestamp(text, now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    text.Line();
    text.Text("Program: Quorvane ").Untrusted(version).Text(", process ");
    text.Decimal(GetCurrentProcessId()).Line();
    text.Text("System: Windows").Line();
}

void AddThreads(TReportText &text, long failingThread) noexcept
{
    text.Text("Thread: ").Signed(failingThread).Line();
    text.Text("Threads: not listed on this platform").Line();
}

std::uintptr_t InstructionAddress(const void *signalContext) noexcept
{
#ifdef _M_X64
    return static_cast<std::uintptr_t>(static_cast<const CONTEXT *>(signalContext)->Rip);
#else
    static_cast<void>(signalContext);
    return 0;
#endif
}

void AddRegisters(TReportText &text, const void *signalContext) noexcept
{
    text.Text("Registers:").Line();
#ifdef _M_X64
    const auto *c = static_cast<const CONTEXT *>(signalContext);
    text.Text("  rax ").Hex(c->Rax, 16).Text("  rbx ").Hex(c->Rbx, 16);
    text.Text("  rcx ").Hex(c->Rcx, 16).Text("  rdx ").Hex(c->Rdx, 16).Line();
    text.Text("  rsi ").Hex(c->Rsi, 16).Text("  rdi ").Hex(c->Rdi, 16);
    text.Text("  rbp ").Hex(c->Rbp, 16).Text("  rsp ").Hex(c->Rsp, 16).Line();
    text.Text("  rip ").Hex(c->Rip, 16).Text("  efl ").Hex(c->EFlags, 8).Line();
#else
    static_cast<void>(signalContext);
    text.Text("  not listed on this processor").Line();
#endif
}

void AddCode(TReportText &text, std::uintptr_t address) noexcept
{
    text.Text("Code around ").Hex(address).Text(":").Line();
    text.Text("  not listed on this platform").Line();
}

void AddCallStack(TReportText &text, const char *title, bool demangle) noexcept
{
    static_cast<void>(demangle);
    text.Text("Call stack (").Text(title).Text("):").Line();
    void *frames[StackDepth];
    const USHORT count = CaptureStackBackTrace(1, StackDepth, frames, nullptr);
    for (USHORT i = 0; i < count; ++i) {
        const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
        HMODULE module = nullptr;
        char name[MAX_PATH] = {};
        text.Text("  ");
        if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                   GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCSTR>(frames[i]), &module) &&
            GetModuleFileNameA(module, name, MAX_PATH) > 0) {
            text.Untrusted(name).Text("+");
            text.Hex(address - reinterpret_cast<std::uintptr_t>(module)).Text(" ");
        }
        text.Text("[").Hex(address).Text("]").Line();
    }
}

void AddHardware(TReportText &text) noexcept
{
    SYSTEM_INFO system = {};
    GetNativeSystemInfo(&system);
    MEMORYSTATUSEX memory = {};
    memory.dwLength = sizeof(memory);
    GlobalMemoryStatusEx(&memory);
    text.Text("Hardware:").Line();
    text.Text("  Processor architecture: ").Decimal(system.wProcessorArchitecture).Line();
    text.Text("  Logical processors: ").Decimal(system.dwNumberOfProcessors).Line();
    text.Text("  Memory: ").Decimal(memory.ullTotalPhys / (1024 * 1024)).Text(" MiB").Line();
}

void AddModules(TReportText &text) noexcept
{
    text.Text("Modules:").Line();
    text.Text("  not listed on this platform").Line();
}

void AddProcesses(TReportText &text) noexcept
{
    text.Text("Processes:").Line();
    text.Text("  not listed on this platform").Line();
}

#endif // _WIN32

} // namespace CrashReport
