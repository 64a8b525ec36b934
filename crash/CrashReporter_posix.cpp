// SPDX-License-Identifier: MIT
// The reporter's fatal-fault handlers and report folder on POSIX systems.
#include "CrashReporter.h"
#include "CrashReporterPlatform.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <typeinfo>
#include <vector>

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/mman.h>
#include <unistd.h>

namespace CrashReport::Reporter {

const char kFolderSeparator = '/';

namespace {

constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t kAlternateStackSize = std::size_t{128} * 1024;

bool HasFaultAddress(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
}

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
        if (kFatalSignals[i] == signal && previousActions[i].sa_handler != SIG_IGN) {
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
    if (!HasFaultAddress(signal) || info->si_code <= 0) {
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
        TReportText text = FatalReportText();
        AddHeader(text, kBuildVersion);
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
    HandOn(signal, info);
}

[[noreturn]] void OnTerminate()
{
    ReportTerminate();
    // The report is written: the abort that follows goes to the handler from before ours.
    RestorePrevious(SIGABRT);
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

#ifdef __linux__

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

#endif

} // namespace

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

void InstallThrowHook()
{
#ifdef __linux__
    // Looked up now, so that the first throw does not have to.
    static_cast<void>(NextThrow());
#endif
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
    for (const int signal : kFatalSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
        sigaction(kFatalSignals[i], &action, &previousActions[i]);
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

#ifdef __linux__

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

#endif
