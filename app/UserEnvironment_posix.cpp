// SPDX-License-Identifier: MIT
// The limits a POSIX user had: the core file limit, which ProcessGuard lowers for the program.
#include "UserEnvironment.h"

#include <sys/resource.h>

namespace UserEnvironment {

namespace {

bool noted = false;
rlimit core = {};

} // namespace

namespace Detail {

void RememberLimits() noexcept
{
    noted = getrlimit(RLIMIT_CORE, &core) == 0;
}

} // namespace Detail

void RestoreLimits() noexcept
{
    if (noted) {
        static_cast<void>(setrlimit(RLIMIT_CORE, &core));
    }
}

} // namespace UserEnvironment
