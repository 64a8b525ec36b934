// SPDX-License-Identifier: MIT
// The reporter's fatal-fault handlers and report folder on Windows.
#include "CrashReporter.h"
#include "CrashReporterPlatform.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <windows.h>

namespace CrashReport::Reporter {

const char FolderSeparator = '\\';

namespace {

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS *exception)
{
    if (ClaimFatalReport() && !CrashReporterSettings.GnNoBugRep) {
        TReportText text = FatalReportText();
        AddHeader(text, BuildVersion);
        text.Text("Exception code: ").Hex(exception->ExceptionRecord->ExceptionCode, 8);
        text.Text(" at ").Hex(
            reinterpret_cast<std::uintptr_t>(exception->ExceptionRecord->ExceptionAddress));
        text.Line();
        AddSections(text, CurrentThreadId(), exception->ContextRecord, "of the failing thread",
                    false);
        AppendFatalReport(text);
    }
    // Let the system end the process as it would have.
    return EXCEPTION_CONTINUE_SEARCH;
}

[[noreturn]] void OnTerminate()
{
    ReportTerminate();
    // The report is written: the abort that follows must not make a second one.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

} // namespace

void InstallFatalHandlers()
{
    SetUnhandledExceptionFilter(OnUnhandledException);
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
