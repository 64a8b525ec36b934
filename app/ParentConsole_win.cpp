// SPDX-License-Identifier: MIT
#include "ParentConsole.h"

#include <windows.h>

#include <cstdio>

namespace CommandLine {

namespace {

bool IsSet(DWORD which)
{
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

} // namespace

bool ConsoleReached()
{
    if (IsSet(STD_OUTPUT_HANDLE) || IsSet(STD_ERROR_HANDLE)) {
        return true;
    }
    if (AttachConsole(ATTACH_PARENT_PROCESS) == 0) {
        return false;
    }
    // The C run time bound stdout and stderr at start-up, to nothing; bind them to the console.
    return std::freopen("CONOUT$", "w", stdout) != nullptr &&
           std::freopen("CONOUT$", "w", stderr) != nullptr;
}

} // namespace CommandLine
