// SPDX-License-Identifier: MIT
#pragma once

// What the crash reporter's Windows files share: the native handle. CMake names this header for
// Windows (CrashFileIo.h includes it); CrashNative_posix.h is the POSIX counterpart.
#include "CrashScopedHandle.h"

#include <cstdint>

namespace CrashReport::FileIo {

using THandle = void *; // HANDLE

// INVALID_HANDLE_VALUE holds nothing; closed with CloseHandle (CrashFileIo_win.cpp).
struct THandleTraits {
    using TValue = THandle;
    static THandle Invalid() noexcept
    {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): INVALID_HANDLE_VALUE is defined so
        return reinterpret_cast<THandle>(static_cast<std::intptr_t>(-1));
    }
    static void Free(THandle handle) noexcept;
};

using TScopedHandle = TScopedGeneric<THandleTraits>;

} // namespace CrashReport::FileIo
