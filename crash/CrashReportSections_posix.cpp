// SPDX-License-Identifier: MIT
// The report's sections on POSIX systems: Linux reads /proc, macOS asks sysctl.
#include "CrashReportText.h"

#include "CrashReportFile.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#ifdef __linux__
#include "ProcFiles.h"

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

#ifdef __linux__

using namespace Proc;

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
    static constexpr auto kRows = std::to_array<TRegister>({
        {"rax", REG_RAX}, {"rbx", REG_RBX}, {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI},
        {"rdi", REG_RDI}, {"rbp", REG_RBP}, {"rsp", REG_RSP}, {"r8", REG_R8},   {"r9", REG_R9},
        {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13}, {"r14", REG_R14},
        {"r15", REG_R15}, {"rip", REG_RIP}, {"efl", REG_EFL}, {"err", REG_ERR}, {"trp", REG_TRAPNO},
    });
    int column = 0;
    for (const TRegister &row : kRows) {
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
    constexpr std::uintptr_t kAround = 32;
    const std::uintptr_t from = address - found.start > kAround ? address - kAround : found.start;
    const std::uintptr_t to = found.end - address > kAround ? address + kAround : found.end;
    std::array<unsigned char, 2 * kAround> bytes{};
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
    AddCodeBytes(text, from, bytes.data(), static_cast<std::size_t>(got), address);
#else
    text.Text("  not listed on this platform").Line();
#endif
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
    std::array<int, 2> pipeEnds{};
    const bool piped = pipe(pipeEnds.data()) == 0;
    if (piped) {
        fcntl(pipeEnds[0], F_SETFD, FD_CLOEXEC);
        fcntl(pipeEnds[1], F_SETFD, FD_CLOEXEC);
        fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    }
    std::array<char, PATH_MAX + 512> line{};
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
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

} // namespace CrashReport
