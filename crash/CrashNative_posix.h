// SPDX-License-Identifier: MIT
#pragma once

// What the crash reporter's POSIX files share: the native handle (a file descriptor), reads
// that go on after a signal, and the user's home folder. CMake names this header for POSIX
// systems (CrashFileIo.h includes it); CrashNative_win.h is Windows' counterpart.
#include "CrashScopedHandle.h"

#include <cstddef>
#include <string>

namespace CrashReport::FileIo {

using THandle = int;

// Closed with close(), which is safe in a signal handler (CrashFileIo_posix.cpp).
struct THandleTraits {
    using TValue = THandle;
    static constexpr THandle Invalid() noexcept { return -1; }
    static void Free(THandle handle) noexcept;
};

using TScopedHandle = TScopedGeneric<THandleTraits>;

// Reads from file into buffer until it holds capacity bytes, the file ends, a read fails or
// (stop 0 to 255) the last byte read is stop; a read interrupted by a signal is made again.
// Returns the bytes read. Safe in a signal handler.
std::size_t ReadUntil(THandle file, char *buffer, std::size_t capacity, int stop = -1) noexcept;

} // namespace CrashReport::FileIo

namespace CrashReport::Reporter {

// The user's home folder: $HOME when it is an absolute path, else the password database's;
// empty when neither names one (CrashReporter_posix.cpp).
std::string HomeFolder();

} // namespace CrashReport::Reporter
