// SPDX-License-Identifier: MIT
// The reporter's fatal-fault handlers and report folder on Windows.
#include "CrashPort.h"
#include "CrashReporter.h"
#include "CrashReporterShared.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <windows.h>

#if defined(__GNUC__)
#include <unwind.h>
#endif

namespace CrashReport::Reporter {

const char kFolderSeparator = '\\';

namespace {

// The exception codes of a C++ throw: Microsoft's run time, and GCC's on SEH (MinGW-w64).
constexpr DWORD kMicrosoftCppException = 0xE06D7363;
constexpr DWORD kGccCppException = 0x20474343;

// The filter that was in place before ours; it gets the fault after the report.
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;

// A stack overflow is handled on the last of the overflowed stack: the system keeps this much
// of each thread's stack back for it, where a report is written. A fatal report takes between
// 8 and 12 KiB under Wine, the system's own handling of the fault included; this leaves room
// for Windows' heavier calls.
constexpr ULONG kReportStack = 64 * 1024;
// Set once the reporter is installed: from then on every thread that starts keeps the stack
// back.
std::atomic<bool> keepingReportStack{false};

void KeepReportStack() noexcept
{
    ULONG size = kReportStack;
    SetThreadStackGuarantee(&size);
}

#if defined(__GNUC__)

// The thrown object of a throw by GCC's run time: its raise passes the exception's unwind
// header, which a new exception's object follows (a primary exception of libstdc++, class
// "GNUCC++\0"). std::rethrow_exception raises a header of another kind (class "GNUCC++\1"),
// which is no new throw: nullptr then.
const void *GccThrownObject(const EXCEPTION_RECORD &record)
{
    constexpr _Unwind_Exception_Class kPrimaryClass = 0x474e5543432b2b00;
    if (record.NumberParameters < 1 || record.ExceptionInformation[0] == 0) {
        return nullptr;
    }
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the record holds the header's address
    const auto *header =
        reinterpret_cast<const _Unwind_Exception *>(record.ExceptionInformation[0]);
    return header->exception_class == kPrimaryClass ? header + 1 : nullptr;
}

#else

const void *GccThrownObject(const EXCEPTION_RECORD & /*record*/)
{
    return nullptr;
}

#endif

// Sees every exception first, before any handler of the program: a new C++ throw, from any
// module, has its stack recorded, then goes on as if nothing had looked. An exception thrown
// again from a catch block (throw;, std::rethrow_exception, the reporter's own reading of it)
// keeps the site of its first throw, as on Linux, where only new throws are seen.
LONG WINAPI OnFirstChance(EXCEPTION_POINTERS *exception)
{
    const EXCEPTION_RECORD *record = exception->ExceptionRecord;
    if (record->ExceptionCode == kMicrosoftCppException) {
        // The thrown object is the record's second parameter; a rethrow names none.
        const void *object = record->NumberParameters >= 2
                                 ? reinterpret_cast<const void *>(record->ExceptionInformation[1])
                                 : nullptr;
        if (object != nullptr) {
            RecordThrow(object, 1);
        }
    } else if (record->ExceptionCode == kGccCppException) {
        const void *object = GccThrownObject(*record);
        if (object != nullptr && object != HandledExceptionObject()) {
            RecordThrow(object, 1);
        }
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS *exception)
{
    if (ClaimFatalReport() && !kCrashReporterSettings.GnNoBugRep) {
        TReportText text = FatalReportText();
        AddHeader(text, kBuildVersion);
        text.Text("Exception code: ").Hex(exception->ExceptionRecord->ExceptionCode, 8);
        text.Text(" at ").Hex(
            reinterpret_cast<std::uintptr_t>(exception->ExceptionRecord->ExceptionAddress));
        text.Line();
        AddSections(text, CurrentThreadId(), exception->ContextRecord, "of the failing thread",
                    false);
        AppendFatalReport(text);
    }
    // The filter from before ours (the C run time's, in a MinGW program) decides next. When it
    // leaves the fault to the system, the process ends here instead, with the fault's code as
    // its exit code: the system's own handling would show its "stopped working" box (under
    // Wine, start a debugger), and the reporter shows nothing.
    if (previousFilter != nullptr) {
        const LONG decision = previousFilter(exception);
        if (decision != EXCEPTION_CONTINUE_SEARCH) {
            return decision;
        }
    }
    return EXCEPTION_EXECUTE_HANDLER;
}

[[noreturn]] void OnTerminate()
{
    ReportTerminate();
    // The report is written: the process ends with abort's status, 3, but not through abort,
    // which in Microsoft's run time hands the process to Windows Error Reporting (a dump of its
    // memory) and in MinGW's may show the run time's own message box.
    TerminateProcess(GetCurrentProcess(), 3);
    WaitForever();
}

// The loader calls this on every thread that starts in the process, on that thread and before
// the thread's own function (it is a TLS callback of the executable): the toolkit's threads and
// the system's get the stack for a report as the main thread does.
void NTAPI OnThreadEvent(PVOID /*module*/, DWORD reason, PVOID /*reserved*/)
{
    if (reason == DLL_THREAD_ATTACH && keepingReportStack.load(std::memory_order_acquire)) {
        KeepReportStack();
    }
}

} // namespace

void RecordThrow(const void *object, int skip) noexcept
{
    TThrowSite &site = LastThrow();
    site.object = object;
    site.count = CaptureStackBackTrace(static_cast<DWORD>(skip + 1), kStackDepth,
                                       site.frames.data(), nullptr);
}

void InstallThrowHook()
{
    // First in line, so that the stack is the thrower's.
    AddVectoredExceptionHandler(1, OnFirstChance);
}

void InstallFatalHandlers()
{
    KeepReportStack();
    keepingReportStack.store(true, std::memory_order_release);
    previousFilter = SetUnhandledExceptionFilter(OnUnhandledException);
    std::set_terminate(OnTerminate);
}

void WaitForever() noexcept
{
    for (;;) {
        Sleep(INFINITE);
    }
}

std::string DefaultFolder()
{
    const wchar_t *local = _wgetenv(L"LOCALAPPDATA");
    if (local == nullptr || *local == L'\0') {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, local, -1, nullptr, 0, nullptr, nullptr);
    std::string folder(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, local, -1, folder.data(), size, nullptr, nullptr);
    folder.resize(std::strlen(folder.c_str()));
    return folder.empty() ? folder : folder + "\\Quorvane";
}

} // namespace CrashReport::Reporter

// OnThreadEvent in the executable's list of TLS callbacks, which the loader runs for each
// thread: the linker joins the sections .CRT$XLA to .CRT$XLZ, in the order of their names,
// into that list, between the C run time's markers of its start and end.
#ifdef _MSC_VER
#pragma comment(linker, "/INCLUDE:_tls_used")
#pragma comment(linker, "/INCLUDE:quorvaneThreadCallback")
#pragma section(".CRT$XLY", long, read)
extern "C" __declspec(allocate(".CRT$XLY")) const PIMAGE_TLS_CALLBACK quorvaneThreadCallback =
    CrashReport::Reporter::OnThreadEvent;
#else
extern "C" __attribute__((section(".CRT$XLY"), used))
const PIMAGE_TLS_CALLBACK quorvaneThreadCallback = CrashReport::Reporter::OnThreadEvent;
#endif
