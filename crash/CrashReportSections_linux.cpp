// SPDX-License-Identifier: MIT
// The report's sections that Linux lists from /proc: the threads, the code around the fault,
// the hardware, the modules and the processes.
#include "CrashPort.h"
#include "ProcFiles.h"

#include <array>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace CrashReport {
namespace {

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

} // namespace

long CurrentThreadId() noexcept
{
    return static_cast<long>(gettid());
}

void AddThreads(TReportText &text, long failingThread) noexcept
{
    const auto process = static_cast<std::uint64_t>(getpid());
    text.Text("Thread: ").Signed(failingThread);
    text.Text(" ");
    AddProcFile(text, "/proc/self/task/", static_cast<std::uint64_t>(failingThread), "/comm");
    if (static_cast<std::uint64_t>(failingThread) == process) {
        text.Text(" (main thread)");
    }
    text.Line();
    text.Text("Threads:").Line();
    ForEachNumberedEntry("/proc/self/task", [&text, failingThread](std::uint64_t thread) {
        text.Text("  ").Decimal(thread).Text(" ");
        AddProcFile(text, "/proc/self/task/", thread, "/comm");
        if (thread == static_cast<std::uint64_t>(failingThread)) {
            text.Text("  <- failed");
        }
        text.Line();
    });
}

void AddCode(TReportText &text, std::uintptr_t address) noexcept
{
    text.Text("Code around ").Hex(address).Text(":").Line();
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
        const FileIo::TScopedHandle memory(open("/proc/self/mem", O_RDONLY | O_CLOEXEC));
        got = memory.Valid() ? pread(memory.Get(), bytes.data(), wanted, static_cast<off_t>(from))
                             : -1;
    }
    if (got <= 0) {
        text.Text("  not readable").Line();
        return;
    }
    AddCodeBytes(text, from, bytes.data(), static_cast<std::size_t>(got), address);
}

void AddHardware(TReportText &text) noexcept
{
    text.Text("Hardware:").Line();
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
}

void AddModules(TReportText &text) noexcept
{
    text.Text("Modules:").Line();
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
}

void AddProcesses(TReportText &text) noexcept
{
    text.Text("Processes:").Line();
    ForEachNumberedEntry("/proc", [&text](std::uint64_t process) {
        text.Text("  ").Decimal(process).Text(" ");
        AddProcFile(text, "/proc/", process, "/comm");
        text.Line();
    });
}

} // namespace CrashReport
