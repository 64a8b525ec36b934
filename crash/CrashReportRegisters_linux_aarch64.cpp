// SPDX-License-Identifier: MIT
// The processor state of a fatal fault on Linux on 64-bit Arm, as the signal context holds it.
#include "CrashPort.h"

#include <ucontext.h>

namespace CrashReport {

std::uintptr_t InstructionAddress(const void *faultContext) noexcept
{
    const auto *context = static_cast<const ucontext_t *>(faultContext);
    return static_cast<std::uintptr_t>(context->uc_mcontext.pc);
}

void AddRegisters(TReportText &text, const void *faultContext) noexcept
{
    text.Text("Registers:").Line();
    const auto *context = static_cast<const ucontext_t *>(faultContext);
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
}

} // namespace CrashReport
