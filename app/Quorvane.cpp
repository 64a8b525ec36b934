#include "CrashReporter.h"
#include "Startup.h"

int main(int argc, char *argv[])
{
    // First of all, so that nothing that follows can fail unrecorded.
    TCrashReporter::Install();
    return RunQuorvane(argc, argv);
}
