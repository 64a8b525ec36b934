// SPDX-License-Identifier: MIT
// The reporter's throw hook and report folder on Linux.
// The headers here hold no throw expression (<optional> does): one before the definition of
// __cxa_throw below makes the compiler declare it with other parameter types.
#include "CrashPort.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <typeinfo>

#include <dlfcn.h>

namespace CrashReport::Reporter {
namespace {

// The C++ run time's own throw, which the hook below passes every throw on to.
using TCxaThrow = void (*)(void *, std::type_info *, void (*)(void *));
std::atomic<TCxaThrow> nextThrow{nullptr};

TCxaThrow NextThrow() noexcept
{
    TCxaThrow next = nextThrow.load(std::memory_order_acquire);
    if (next == nullptr) {
        // The next definition after the executable's: the run time's, or a sanitizer's that
        // leads to it.
        next = reinterpret_cast<TCxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
        nextThrow.store(next, std::memory_order_release);
    }
    return next;
}

} // namespace

void InstallThrowHook()
{
    // Looked up now, so that the first throw does not have to.
    static_cast<void>(NextThrow());
}

std::string DefaultFolder()
{
    // A relative XDG_STATE_HOME is invalid and ignored, as the base-directory rules say.
    const char *state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        return std::string(state) + "/Quorvane";
    }
    const std::string home = HomeFolder();
    return home.empty() ? home : home + "/.local/state/Quorvane";
}

} // namespace CrashReport::Reporter

// Every throw of the process passes through here: the executable's definition comes before the
// run time's, for the shared libraries too, since the program exports its symbols. The stack
// is recorded before the throw goes on, so that a report on the exception can show where it
// was thrown, not only where it was caught.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the run time's name
extern "C" [[noreturn]] void __cxa_throw(void *object, std::type_info *type,
                                         void (*destructor)(void *))
{
    // The frames of this function and of RecordThrow are not the thrower's.
    CrashReport::Reporter::RecordThrow(object, 2);
    const CrashReport::Reporter::TCxaThrow next = CrashReport::Reporter::NextThrow();
    if (next != nullptr) {
        next(object, type, destructor);
    }
    std::abort();
}
