// SPDX-License-Identifier: MIT
// The report's sections on Windows.
#include "CrashReportText.h"

#include "CrashReportFile.h"

#include <windows.h>

namespace CrashReport {

long CurrentThreadId() noexcept
{
    return static_cast<long>(GetCurrentThreadId());
}

void AddHeader(TReportText &text, const char *version) noexcept
{
    text.Text(kSeparator.data(), kSeparator.size()).Line();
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
    void *frames[kStackDepth];
    const USHORT count = CaptureStackBackTrace(1, kStackDepth, frames, nullptr);
    AddFrames(text, title, frames, count, demangle);
}

void AddFrames(TReportText &text, const char *title, void *const *frames, int count,
               bool demangle) noexcept
{
    static_cast<void>(demangle);
    text.Text("Call stack (").Text(title).Text("):").Line();
    for (int i = 0; i < count; ++i) {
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

} // namespace CrashReport
