// SPDX-License-Identifier: MIT
// The reporter's throw hook and report folder on macOS.
#include "CrashPort.h"

#include <string>

namespace CrashReport::Reporter {

void InstallThrowHook()
{
    // Not hooked on macOS: a report on an exception gives the stack where it was caught, not
    // where it was thrown.
}

std::string DefaultFolder()
{
    const std::string home = HomeFolder();
    return home.empty() ? home : home + "/Library/Logs/Quorvane";
}

} // namespace CrashReport::Reporter
