// SPDX-License-Identifier: MIT
// The report's sections on macOS: the thread's id and the hardware, asked of sysctl. The
// threads, the code around the fault, the modules and the processes are not listed here.
#include "CrashPort.h"

#include <cstdint>

#include <pthread.h>
#include <sys/sysctl.h>
#include <unistd.h>

namespace CrashReport {

long CurrentThreadId() noexcept
{
    std::uint64_t id = 0;
    pthread_threadid_np(nullptr, &id);
    return static_cast<long>(id);
}

void AddThreads(TReportText &text, long failingThread) noexcept
{
    text.Text("Thread: ").Signed(failingThread);
    if (static_cast<std::uint64_t>(failingThread) == static_cast<std::uint64_t>(getpid())) {
        text.Text(" (main thread)");
    }
    text.Line();
    text.Text("Threads: not listed on this platform").Line();
}

void AddCode(TReportText &text, std::uintptr_t address) noexcept
{
    text.Text("Code around ").Hex(address).Text(":").Line();
    text.Text("  not listed on this platform").Line();
}

void AddHardware(TReportText &text) noexcept
{
    text.Text("Hardware:").Line();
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

} // namespace CrashReport
