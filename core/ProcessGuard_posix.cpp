// SPDX-License-Identifier: MIT
#include "ProcessGuard.h"

#include <sys/resource.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace ProcessGuard {

bool TurnOffCoreDumps() noexcept
{
    // Only the limit that applies drops to 0. The hard limit stays, so that a program started
    // from this one (the browser of the web link) keeps the limits its user chose.
    bool done = false;
    rlimit core = {};
    if (getrlimit(RLIMIT_CORE, &core) == 0) {
        core.rlim_cur = 0;
        done = setrlimit(RLIMIT_CORE, &core) == 0;
    }
#ifdef __linux__
    // The limit alone does not hold when the kernel hands cores to a crash collector through a
    // pipe; a non-dumpable process gets no core at all. The flag ends with the next exec.
    done = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && done;
#endif
    return done;
}

} // namespace ProcessGuard
