// SPDX-License-Identifier: MIT
// The reporter's fatal-fault handlers, recorded throws and home folder on POSIX systems. Each
// system's throw hook and report folder are in a file of its own (CrashReporter_linux.cpp,
// CrashReporter_mac.cpp).
#include "CrashPort.h"
#include "CrashReporter.h"
#include "CrashReporterShared.h"

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

#include <execinfo.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/mman.h>
#include <unistd.h>

namespace CrashReport::Reporter {

const char kFolderSeparator = '/';

namespace {

// The fatal signals the reporter handles, with the words a report names them by.
struct TFatalSignal {
    int number;
    const char *name;
    const char *meaning;
    bool faultAddress; // the processor's fault, with the address that caused it, when not sent
};
constexpr auto kFatalSignals = std::to_array<TFatalSignal>({
    {SIGSEGV, "SIGSEGV", "invalid memory access", true},
    {SIGBUS, "SIGBUS", "bus error", true},
    {SIGILL, "SIGILL", "illegal instruction", true},
    {SIGFPE, "SIGFPE", "arithmetic fault", true},
    {SIGABRT, "SIGABRT", "abort", false},
});
constexpr TFatalSignal kUnlisted = {0, "signal", "fatal signal", false};

const TFatalSignal &FatalSignal(int signal)
{
    for (const TFatalSignal &listed : kFatalSignals) {
        if (listed.number == signal) {
            return listed;
        }
    }
    return kUnlisted;
}

constexpr std::size_t kAlternateStackSize = std::size_t{128} * 1024;

// The actions the fatal signals had before the reporter's, handed the fault after the report.
std::array<struct sigaction, kFatalSignals.size()> previousActions{};

// Puts back the action signal had before the reporter's; one that ignored it becomes the
// default, since the process must end after a fatal fault.
void RestorePrevious(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
        if (kFatalSignals[i].number == signal && previousActions[i].sa_handler != SIG_IGN) {
            action = previousActions[i];
        }
    }
    sigaction(signal, &action, nullptr);
}

// Hands the fault on to the action signal had before the reporter's. A fault of the processor
// comes back by itself when the handler returns and the instruction runs again; a signal that
// was sent is sent again. Either way the other fatal signals stay blocked until then.
void HandOn(int signal, const siginfo_t *info)
{
    RestorePrevious(signal);
    if (!FatalSignal(signal).faultAddress || info->si_code <= 0) {
        // Sent again, to be taken by the action put back above once it is unblocked here. Should
        // the raise fail, a handler has nothing left to try.
        static_cast<void>(raise(signal));
        sigset_t only = {};
        sigemptyset(&only);
        sigaddset(&only, signal);
        pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    }
}

// Only calls that are safe in a signal handler from here on, into the prepared buffers.
void OnFatalSignal(int signal, siginfo_t *info, void *context)
{
    if (ClaimFatalReport() && !kCrashReporterSettings.GnNoBugRep) {
        const TFatalSignal &fatal = FatalSignal(signal);
        TReportText text = FatalReportText();
        AddHeader(text, kBuildVersion);
        text.Text("Signal: ").Text(fatal.name).Text(" (");
        text.Text(fatal.meaning).Text("), code ").Signed(info->si_code);
        text.Text("; the process ends").Line();
        if (fatal.faultAddress && info->si_code > 0) {
            text.Text("Fault address: ").Hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
            text.Line();
        } else if (info->si_code <= 0) {
            text.Text("Sent by process ").Signed(info->si_pid).Line();
        }
        AddSections(text, CurrentThreadId(), context, "of the failing thread", false);
        AppendFatalReport(text);
    }
    HandOn(signal, info);
}

[[noreturn]] void OnTerminate()
{
    ReportTerminate();
    // The report is written: the abort that follows goes to the handler from before ours.
    RestorePrevious(SIGABRT);
    std::abort();
}

} // namespace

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

void RecordThrow(const void *object, int skip) noexcept
{
    TThrowSite &site = LastThrow();
    std::array<void *, kStackDepth + 2> frames{};
    const int count = backtrace(frames.data(), static_cast<int>(frames.size()));
    site.object = object;
    site.count = 0;
    for (int i = skip; i < count && site.count < kStackDepth; ++i) {
        site.frames[static_cast<std::size_t>(site.count++)] = frames[static_cast<std::size_t>(i)];
    }
}

void InstallFatalHandlers()
{
    // backtrace() loads the unwinder on its first call, which allocates: do that now.
    void *frame = nullptr;
    backtrace(&frame, 1);

    // A stack of its own, so that a stack overflow can still be reported. One already set up
    // (by a sanitizer, for instance) is kept when it is large enough.
    stack_t current = {};
    if (sigaltstack(nullptr, &current) == 0 &&
        ((current.ss_flags & SS_DISABLE) != 0 || current.ss_size < kAlternateStackSize)) {
        void *memory = mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED) {
            stack_t stack = {};
            stack.ss_sp = memory;
            stack.ss_size = kAlternateStackSize;
            sigaltstack(&stack, nullptr);
        }
    }

    // While one report is written every other fatal signal waits: a second one (kill -SEGV
    // and kill -ABRT at once) would otherwise end the process in the middle of the report.
    struct sigaction action = {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const TFatalSignal &fatal : kFatalSignals) {
        sigaddset(&action.sa_mask, fatal.number);
    }
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
        sigaction(kFatalSignals[i].number, &action, &previousActions[i]);
    }
    std::set_terminate(OnTerminate);
}

void WaitForever() noexcept
{
    for (;;) {
        pause();
    }
}

} // namespace CrashReport::Reporter
