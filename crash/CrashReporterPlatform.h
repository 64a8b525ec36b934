// SPDX-License-Identifier: MIT
#pragma once

// What the reporter's portable part (CrashReporter.cpp) and its platform part
// (CrashReporter_posix.cpp, CrashReporter_win.cpp) share.
#include "CrashReportText.h"

#include <array>
#include <cstddef>
#include <string>

namespace CrashReport::Reporter {

// The call stack of the last exception thrown on a thread, recorded at the throw.
struct TThrowSite {
    const void *object = nullptr; // the thrown object; nullptr when the platform does not say
    int count = 0;
    std::array<void *, kStackDepth> frames{};
};
// This thread's last throw.
TThrowSite &LastThrow() noexcept;
// Records the calling thread's stack as the throw of object; skip leaves out that many
// innermost frames (the hook's own).
void RecordThrow(const void *object, int skip) noexcept;

// The program's version, as the build names it.
extern const char *const kBuildVersion;

// Claims the fatal report for this thread. A fault while reporting returns false (end at
// once); a fault of another thread meanwhile waits for the end the first one brings.
bool ClaimFatalReport() noexcept;
// The buffer a fatal report is built in, prepared at installation.
TReportText FatalReportText() noexcept;
// The sections that follow what failed. signalContext is the processor state of a fatal fault,
// nullptr otherwise; thrown, when known, is where the exception being reported was thrown, put
// before the stack of where it was caught. demangle only outside a signal handler.
void AddSections(TReportText &text, long thread, const void *signalContext, const char *stackTitle,
                 bool demangle, const TThrowSite *thrown = nullptr) noexcept;
// Appends a closed fatal report to the file, through the buffers prepared at installation.
void AppendFatalReport(const TReportText &text) noexcept;
// The report on std::terminate (the exception, if any, and where it was called); the caller
// ends the process.
void ReportTerminate() noexcept;

// The platform part.
// Records the stacks of the throws from here on (where the platform can).
void InstallThrowHook();
// Installs the fatal-fault handlers and std::terminate's, once.
void InstallFatalHandlers();
// Never returns; the thread waits for the end of the process.
[[noreturn]] void WaitForever() noexcept;
// The platform's per-user report folder; empty when the system names none.
std::string DefaultFolder();
// The character between folder and file.
extern const char kFolderSeparator;

} // namespace CrashReport::Reporter
