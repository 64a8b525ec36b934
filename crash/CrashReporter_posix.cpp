// SPDX-License-Identifier: MIT
// The reporter's fatal-fault handlers and report folder on POSIX systems.
#include "CrashReporter.h"
#include "CrashReporterPlatform.h"

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

#include <execinfo.h>
#include <pwd.h>
#include <sys/mman.h>
#include <unistd.h>

namespace CrashReport::Reporter {

const char FolderSeparator = '/';

namespace {

constexpr std::array<int, 5> FatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t AlternateStackSize = std::size_t{128} * 1024;

bool HasFaultAddress(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
}

void RestoreDefault(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Only calls that are safe in a signal handler from here on, into the prepared buffers.
void OnFatalSignal(int signal, siginfo_t *info, void *context)
{
    if (ClaimFatalReport() && !CrashReporterSettings.GnNoBugRep) {
        TReportText text = FatalReportText();
        AddHeader(text, BuildVersion);
        text.Text("Signal: ").Text(SignalName(signal)).Text(" (");
        text.Text(SignalMeaning(signal)).Text("), code ").Signed(info->si_code);
        text.Text("; the process ends").Line();
        if (HasFaultAddress(signal) && info->si_code > 0) {
            text.Text("Fault address: ").Hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
            text.Line();
        } else if (info->si_code <= 0) {
            text.Text("Sent by process ").Signed(info->si_pid).Line();
        }
        AddSections(text, CurrentThreadId(), context, "of the failing thread", false);
        AppendFatalReport(text);
    }
    // End with the original signal: with the default action back, the signal raised here (or
    // the faulting instruction, run again on return) ends the process as it would have.
    RestoreDefault(signal);
    // A handler has nothing left to try should raise fail.
    static_cast<void>(raise(signal));
}

[[noreturn]] void OnTerminate()
{
    ReportTerminate();
    // The report is written: the abort that follows must not make a second one.
    RestoreDefault(SIGABRT);
    std::abort();
}

std::string HomeFolder()
{
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    passwd entry = {};
    passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && entry.pw_dir != nullptr && entry.pw_dir[0] == '/') {
        return entry.pw_dir;
    }
    return {};
}

} // namespace

void InstallFatalHandlers()
{
    // backtrace() loads the unwinder on its first call, which allocates: do that now.
    void *frame = nullptr;
    backtrace(&frame, 1);

    // A stack of its own, so that a stack overflow can still be reported. One already set up
    // (by a sanitizer, for instance) is kept when it is large enough.
    stack_t current = {};
    if (sigaltstack(nullptr, &current) == 0 &&
        ((current.ss_flags & SS_DISABLE) != 0 || current.ss_size < AlternateStackSize)) {
        void *memory = mmap(nullptr, AlternateStackSize, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED) {
            stack_t stack = {};
            stack.ss_sp = memory;
            stack.ss_size = AlternateStackSize;
            sigaltstack(&stack, nullptr);
        }
    }

    struct sigaction action = {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : FatalSignals) {
        sigaction(signal, &action, nullptr);
    }
    std::set_terminate(OnTerminate);
}

void WaitForever() noexcept
{
    for (;;) {
        pause();
    }
}

std::string DefaultFolder()
{
#ifdef __APPLE__
    const std::string home = HomeFolder();
    return home.empty() ? home : home + "/Library/Logs/Quorvane";
#else
    // A relative XDG_STATE_HOME is invalid and ignored, as the base-directory rules say.
    const char *state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        return std::string(state) + "/Quorvane";
    }
    const std::string home = HomeFolder();
    return home.empty() ? home : home + "/.local/state/Quorvane";
#endif
}

} // namespace CrashReport::Reporter
