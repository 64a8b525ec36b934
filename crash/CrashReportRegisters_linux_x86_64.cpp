// SPDX-License-Identifier: MIT
// The processor state of a fatal fault on Linux on x86-64, as the signal context holds it.
#include "CrashPort.h"

#include <array>

#include <ucontext.h>

namespace CrashReport {

std::uintptr_t InstructionAddress(const void *faultContext) noexcept
{
    const auto *context = static_cast<const ucontext_t *>(faultContext);
    return static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
}

void AddRegisters(TReportText &text, const void *faultContext) noexcept
{
    text.Text("Registers:").Line();
    const auto *context = static_cast<const ucontext_t *>(faultContext);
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
}

} // namespace CrashReport
