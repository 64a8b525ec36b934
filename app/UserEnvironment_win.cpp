// SPDX-License-Identifier: MIT
// The error mode a Windows user had: ProcessGuard adds SEM_NOGPFAULTERRORBOX for the program,
// and a program it starts would inherit it (and lose Windows Error Reporting).
#include "UserEnvironment.h"

#include <windows.h>

namespace UserEnvironment {

namespace {

bool noted = false;
UINT errorMode = 0;

} // namespace

namespace Detail {

void RememberLimits() noexcept
{
    errorMode = GetErrorMode();
    noted = true;
}

} // namespace Detail

void RestoreLimits() noexcept
{
    if (noted) {
        static_cast<void>(SetErrorMode(errorMode));
    }
}

} // namespace UserEnvironment
