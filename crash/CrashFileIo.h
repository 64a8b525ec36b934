// SPDX-License-Identifier: MIT
#pragma once

// What the report file's native operations work on: the platform's handle, and the place of an
// open report. The operations themselves are each platform's (CrashPort.h lists them); the
// test's hand in them is shared by every platform (CrashFileIo.cpp). Nothing here allocates.
#include <array>
#include <cstddef>

// The platform's handle type and its closing, from the header CMake names for the platform
// (CrashNative_posix.h, CrashNative_win.h).
#include QUORVANE_CRASH_NATIVE_HEADER

namespace CrashReport::FileIo {

// Where a report goes: the report file open for reading and writing and the folder that holds
// it, both closed (and the lock released) when the place goes out of scope, with the names the
// platform's operations need.
struct TReportPlace {
    TScopedHandle folder;                    // POSIX: the folder, opened without following a link
    TScopedHandle file;                      // closed before the folder
    const char *path = "";                   // the file's whole path
    const char *name = "";                   // its last part, inside folder
    std::array<char, 512> replacementName{}; // the file a trim writes beside it
    std::array<char, 512> asideName{};       // POSIX: where a foreign object goes to be removed

    bool Opened() const noexcept { return file.Valid(); }
};

// A test's hand in the file operations, as a kill or a full disk would have it: called before
// each operation that changes a file or a name, with the bytes about to be written (0 for the
// others). It may end the process there, fail the operation (false) or lower length, which
// makes the write stop short as on a full disk. Unset (the program), every operation goes
// ahead.
using TChangeHook = bool (*)(std::size_t &length);
void SetChangeHook(TChangeHook hook) noexcept;

// For the platform files, before each such operation: whether it may go ahead, and for a write
// how many of its length bytes (CrashFileIo.cpp).
bool Allowed(std::size_t &length) noexcept;
bool Allowed() noexcept;

} // namespace CrashReport::FileIo
