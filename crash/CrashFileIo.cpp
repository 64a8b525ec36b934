// SPDX-License-Identifier: MIT
// The part of the native file operations that every platform shares: the test's hand in them.
#include "CrashFileIo.h"

namespace CrashReport::FileIo {
namespace {

TChangeHook changeHook = nullptr;

} // namespace

void SetChangeHook(TChangeHook hook) noexcept
{
    changeHook = hook;
}

bool Allowed(std::size_t &length) noexcept
{
    return changeHook == nullptr || changeHook(length);
}

bool Allowed() noexcept
{
    std::size_t none = 0;
    return Allowed(none);
}

} // namespace CrashReport::FileIo
