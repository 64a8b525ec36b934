// SPDX-License-Identifier: MIT
#include "CommandLine.h"
#include "CrashReporter.h"
#include "Startup.h"

int main(int argc, char *argv[])
{
    // First of all, so that nothing that follows can fail unrecorded.
    TCrashReporter::Install();
    // --help, --version and bad options end here, before anything connects to a display.
    if (const auto status = CommandLine::HandleBeforeStart(argc, argv)) {
        return *status;
    }
    return RunQuorvane(argc, argv);
}
