#include "CliRun.h"

#include <csignal>
#include <cstdio>
#include <string_view>
#include <vector>

int main(int argc, char *argv[])
{
#ifdef SIGPIPE
    // A reader that goes away (quorvane-cli | head -1) must not kill the program silently: with
    // the signal ignored the write fails with EPIPE, which is reported and ends with status 1.
    (void)std::signal(SIGPIPE, SIG_IGN);
#endif
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return QuorvaneCli::Run(arguments, stdout, stderr);
}
