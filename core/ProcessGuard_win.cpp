// SPDX-License-Identifier: MIT
#include "ProcessGuard.h"

#include <windows.h>

namespace ProcessGuard {

bool TurnOffCoreDumps() noexcept
{
    // A fault that no handler of the program takes goes to Windows Error Reporting, which saves
    // a dump of the process's memory (queued for sending, and kept where LocalDumps is set). In
    // this error mode the system ends such a process at once instead, without calling it.
    // Programs started from this one inherit the mode.
    SetErrorMode(GetErrorMode() | SEM_NOGPFAULTERRORBOX);
    return (GetErrorMode() & SEM_NOGPFAULTERRORBOX) != 0;
}

} // namespace ProcessGuard
