// SPDX-License-Identifier: MIT
// A program that fails on purpose, run as a child by the fatal-fault test. It installs the
// reporter as the program does, generates a password and keeps it in memory (on the stack and
// on the heap), writes it to the file named by its second argument for the test to look for,
// then fails in the way its first argument names ("wait" waits for the test's signals).
#include "CommonMethods.h"
#include "CrashReporter.h"
#include "ProcessGuard.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Seen from outside, so the compiler keeps what they point to alive up to the failure.
const char *volatile keptOnStack = nullptr;
const char16_t *volatile keptOnHeap = nullptr;
volatile int depthLimit = INT_MAX;
volatile std::uintptr_t nullAddress = 0;
// How the handler installed before the reporter's ends the process.
constexpr int kOwnHandlerStatus = 42;

} // namespace

// Not in the unnamed namespace, so that the report's call stack can name it.
int RecurseForever(int depth);
int RecurseForever(int depth)
{
    std::array<volatile char, 1024> frame{};
    frame[0] = static_cast<char>(depth);
    if (depth < depthLimit) {
        return RecurseForever(depth + 1) + frame[0];
    }
    return frame[0];
}

namespace {

int Fail(const std::string &mode)
{
    if (mode == "null-dereference" || mode == "after-own-handler") {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): a write to an address the compiler cannot see
        *reinterpret_cast<volatile int *>(nullAddress) = 1;
    } else if (mode == "stack-overflow") {
        return RecurseForever(0);
    } else if (mode == "uncaught-exception") {
        throw std::runtime_error("thrown with nobody to catch it");
    } else if (mode == "abort") {
        std::abort();
    } else if (mode == "wait") {
        // The test sends the signals.
        for (;;) {
            pause();
        }
    }
    return 3;
}

} // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): the uncaught-exception mode leaves main on purpose
int main(int argc, char **argv)
{
    if (argc != 3) {
        return 2;
    }
    if (std::string(argv[1]) == "after-own-handler") {
        // A handler installed before the reporter's, as a library or a debugger would: it gets
        // the fault once the report is written and ends the process its own way.
        struct sigaction own = {};
        own.sa_handler = [](int) { _exit(kOwnHandlerStatus); };
        sigemptyset(&own.sa_mask);
        sigaction(SIGSEGV, &own, nullptr);
    }
    TCrashReporter::Install();

    // As both programs do before they hold a password: the reports below come from a process
    // the system would write no core of.
    if (!ProcessGuard::TurnOffCoreDumps()) {
        return 2;
    }

    const std::u16string password = CommonMethods::GeneratePassword(60, true, true, false);
    std::array<char, 64> onStack{};
    for (std::size_t i = 0; i < password.size(); ++i) {
        onStack[i] = static_cast<char>(password[i]);
    }
    const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0 ||
        write(out, onStack.data(), password.size()) != static_cast<ssize_t>(password.size())) {
        return 2;
    }
    close(out);

    keptOnStack = onStack.data();
    keptOnHeap = password.c_str();
    const int result = Fail(argv[1]);
    keptOnStack = nullptr;
    keptOnHeap = nullptr;
    return result;
}
