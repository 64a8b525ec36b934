// SPDX-License-Identifier: MIT
#pragma once

// What the reporter's portable part (CrashReporter.cpp) lends the platform files: the throw
// last recorded on a thread, and the pieces a fatal-fault handler builds its report from. What
// the platform files write in turn is listed in CrashPort.h.
#include "CrashReportText.h"

#include <array>
#include <cstddef>

namespace CrashReport::Reporter {

// The call stack of the last exception thrown on a thread, recorded at the throw.
struct TThrowSite {
    const void *object = nullptr; // the thrown object; nullptr when the platform does not say
    int count = 0;
    std::array<void *, kStackDepth> frames{};
};
// This thread's last throw, which the platform's RecordThrow fills.
TThrowSite &LastThrow() noexcept;
// The thrown object of the exception this thread is handling (inside a catch block, or while
// it is being thrown again from one); nullptr when there is none or the run time does not say.
const void *HandledExceptionObject() noexcept;

// The program's version, as the build names it.
extern const char *const kBuildVersion;

// Claims the fatal report for this thread. A fault while reporting returns false (end at
// once); a fault of another thread meanwhile waits for the end the first one brings.
bool ClaimFatalReport() noexcept;
// The buffer a fatal report is built in, prepared at installation.
TReportText FatalReportText() noexcept;
// The sections that follow what failed. faultContext is the processor state of a fatal fault,
// nullptr otherwise; thrown, when known, is where the exception being reported was thrown, put
// before the stack of where it was caught. demangle only outside a signal handler.
void AddSections(TReportText &text, long thread, const void *faultContext, const char *stackTitle,
                 bool demangle, const TThrowSite *thrown = nullptr) noexcept;
// Appends a closed fatal report to the file, through the buffers prepared at installation.
void AppendFatalReport(const TReportText &text) noexcept;
// The report on std::terminate (the exception, if any, and where it was called); the caller
// ends the process.
void ReportTerminate() noexcept;

} // namespace CrashReport::Reporter
