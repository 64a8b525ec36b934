// SPDX-License-Identifier: MIT
// The processor state of a fatal fault where the reporter does not know the signal context's
// layout (macOS, and Linux on processors other than x86-64 and 64-bit Arm): not listed.
#include "CrashPort.h"

namespace CrashReport {

std::uintptr_t InstructionAddress(const void * /*faultContext*/) noexcept
{
    return 0;
}

void AddRegisters(TReportText &text, const void * /*faultContext*/) noexcept
{
    text.Text("Registers:").Line();
    text.Text("  not listed on this processor").Line();
}

} // namespace CrashReport
