// SPDX-License-Identifier: MIT
#include "CliRun.h"
#include "ProcessGuard.h"

#include <csignal>
#include <cstdio>
#include <string_view>
#include <vector>

#ifdef SIGPIPE
#include <signal.h> // NOLINT(modernize-deprecated-headers): sigprocmask is POSIX, not in <csignal>
#endif

namespace {

// Ends the process the way a write to a closed pipe ends seq or yes: by SIGPIPE, whatever
// disposition or mask the parent left us. Where there is no such signal, a plain status.
int EndByClosedPipe()
{
#ifdef SIGPIPE
    (void)std::fflush(stderr);
    (void)std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    (void)sigprocmask(SIG_UNBLOCK, &pipeOnly, nullptr);
    (void)std::raise(SIGPIPE);
#endif
    return QuorvaneCli::kExitClosedPipe;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any password exists: no dump of the process after a fatal fault.
    static_cast<void>(ProcessGuard::TurnOffCoreDumps());
#ifdef SIGPIPE
    // With the signal ignored a write to a closed pipe fails with EPIPE, so the program knows
    // which write failed and decides how to end: quietly by SIGPIPE for a closed pipe, with a
    // message for any other failure.
    (void)std::signal(SIGPIPE, SIG_IGN);
#endif
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = QuorvaneCli::Run(arguments, stdout, stderr);
    return status == QuorvaneCli::kExitClosedPipe ? EndByClosedPipe() : status;
}
