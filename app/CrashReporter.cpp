#include "CrashReporter.h"

#include "CrashReportFile.h"
#include "CrashReportText.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <typeinfo>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <execinfo.h>
#include <pwd.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__GNUC__) || defined(__clang__)
#include <cxxabi.h>
#endif

namespace {

using CrashReport::TReportText;

constexpr const TCrashReporterSettings &Settings = CrashReporterSettings;

// The reporter has one way of doing each thing; these settings state it.
static_assert(Settings.GnShowCfg == ssNothing, "the reporter never shows anything");
static_assert(Settings.AutoSave && Settings.AppendBugReps, "reports are appended to the file");
static_assert(Settings.AutoContinue && Settings.AutoRestart == 0 && Settings.AutoClose == 0,
              "after an exception from an event handler the program goes on");
static_assert(!Settings.AutoSend && !Settings.UploadViaHttp && !Settings.MailAsSmtpServer &&
                  !Settings.MailAsSmtpClient && !Settings.MailViaMapi && !Settings.MailViaMailto,
              "no channel to send a report exists");
static_assert(Settings.GnNoScrShot && Settings.GnNoSuspend && !Settings.CheckFreeze &&
                  !Settings.ReportLeaks && !Settings.NoDupExcepts,
              "no screenshot, no suspended threads, no freeze check, no leak report, no "
              "duplicate filter");

constexpr std::size_t Cap = Settings.BugRepFileSize;
// One report holds at most a quarter of the file, so the file keeps the last few; what a long
// report loses is the end of its process list, the last section.
constexpr std::size_t ReportCapacity = Cap / 4;
constexpr std::size_t PathCapacity = 4096;
constexpr const char *BuildVersion = QUORVANE_VERSION;

#ifdef _WIN32
constexpr char FolderSeparator = '\\';
#else
constexpr char FolderSeparator = '/';
#endif

// Prepared at installation, so a fatal fault only has to write.
std::array<char, PathCapacity> reportFolder{};
std::array<char, PathCapacity> reportFile{};
std::array<char, ReportCapacity> fatalReport{};
std::array<char, Cap + 1> fatalScratch{};
// The thread writing a fatal report; a second fault elsewhere waits for the end it brings.
std::atomic<long> fatalThread{0};

void SetReportPaths(const std::string &folder)
{
    const std::string file = folder + FolderSeparator + Settings.BugRepFile;
    reportFolder[0] = '\0';
    reportFile[0] = '\0';
    if (folder.empty() || file.size() >= PathCapacity) {
        return;
    }
    std::memcpy(reportFolder.data(), folder.c_str(), folder.size() + 1);
    std::memcpy(reportFile.data(), file.c_str(), file.size() + 1);
}

// The type of the exception being handled, readable, or nullptr when there is none.
std::string CurrentExceptionType()
{
#if defined(__GNUC__) || defined(__clang__)
    const std::type_info *type = abi::__cxa_current_exception_type();
    if (type == nullptr) {
        return {};
    }
    int status = -1;
    char *readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable != nullptr ? readable : type->name();
    std::free(readable);
    return name;
#else
    if (!std::current_exception()) {
        return {};
    }
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception &exception) {
        return typeid(exception).name();
    } catch (...) {
        return "an exception that is not a std::exception";
    }
#endif
}

// The exception being handled: its type and what it says.
void AddCurrentException(TReportText &text)
{
    const std::string type = CurrentExceptionType();
    const std::exception_ptr current = std::current_exception();
    text.Text("Exception: ");
    if (type.empty() || !current) {
        text.Text("none").Line();
        return;
    }
    text.Untrusted(type.data(), type.size()).Line();
    text.Text("Message: ");
    try {
        std::rethrow_exception(current);
    } catch (const std::exception &exception) {
        text.Untrusted(exception.what());
    } catch (const std::string &message) {
        text.Untrusted(message.data(), message.size());
    } catch (const char *message) {
        text.Untrusted(message != nullptr ? message : "(null)");
    } catch (const QString &message) {
        const QByteArray utf8 = message.toUtf8();
        text.Untrusted(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    } catch (int value) {
        text.Signed(value);
    } catch (long value) {
        text.Signed(value);
    } catch (unsigned value) {
        text.Decimal(value);
    } catch (...) {
        text.Text("(not a standard exception, string or number)");
    }
    text.Line();
}

// The sections that follow what failed. signalContext is the processor state of a fatal fault,
// nullptr otherwise; demangle only outside a signal handler.
void AddSections(TReportText &text, long thread, const void *signalContext, const char *stackTitle,
                 bool demangle)
{
    if constexpr (Settings.ListThreads) {
        CrashReport::AddThreads(text, thread);
    }
    if (signalContext != nullptr) {
        if constexpr (Settings.CpuRegs) {
            CrashReport::AddRegisters(text, signalContext);
        }
        if constexpr (Settings.ShowDisAsm) {
            CrashReport::AddCode(text, CrashReport::InstructionAddress(signalContext));
        }
    }
    if constexpr (Settings.StackDump) {
        CrashReport::AddCallStack(text, stackTitle, demangle);
    }
    if constexpr (Settings.HasSection("hardware")) {
        CrashReport::AddHardware(text);
    }
    if constexpr (Settings.HasSection("modules")) {
        CrashReport::AddModules(text);
    }
    if constexpr (Settings.HasSection("processes")) {
        CrashReport::AddProcesses(text);
    }
    text.Close();
}

void AppendFatalReport(const TReportText &text)
{
    CrashReport::AppendReport(reportFolder.data(), reportFile.data(), text.Data(), text.Size(), Cap,
                              fatalScratch.data(), fatalScratch.size());
}

// Claims the fatal report for this thread. A fault while reporting returns false (end at
// once); a fault of another thread meanwhile waits for the end the first one brings.
bool ClaimFatalReport()
{
    const long self = CrashReport::CurrentThreadId();
    long idle = 0;
    if (fatalThread.compare_exchange_strong(idle, self)) {
        return true;
    }
    if (idle != self) {
        for (;;) {
#ifdef _WIN32
            Sleep(INFINITE);
#else
            pause();
#endif
        }
    }
    return false;
}

void RestoreDefault(int signal)
{
#ifdef _WIN32
    std::signal(signal, SIG_DFL);
#else
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
#endif
}

[[noreturn]] void OnTerminate()
{
    if (ClaimFatalReport() && !Settings.GnNoBugRep) {
        TReportText text(fatalReport.data(), fatalReport.size());
        CrashReport::AddHeader(text, BuildVersion);
        text.Text("Failure: std::terminate was called; the process ends").Line();
        AddCurrentException(text);
        AddSections(text, CrashReport::CurrentThreadId(), nullptr,
                    "where std::terminate was called", true);
        AppendFatalReport(text);
    }
    // The report is written: the abort that follows must not make a second one.
    RestoreDefault(SIGABRT);
    std::abort();
}

#ifdef _WIN32

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS *exception)
{
    if (ClaimFatalReport() && !Settings.GnNoBugRep) {
        TReportText text(fatalReport.data(), fatalReport.size());
        CrashReport::AddHeader(text, BuildVersion);
        text.Text("Exception code: ").Hex(exception->ExceptionRecord->ExceptionCode, 8);
        text.Text(" at ").Hex(
            reinterpret_cast<std::uintptr_t>(exception->ExceptionRecord->ExceptionAddress));
        text.Line();
        AddSections(text, CrashReport::CurrentThreadId(), exception->ContextRecord,
                    "of the failing thread", false);
        AppendFatalReport(text);
    }
    // Let the system end the process as it would have.
    return EXCEPTION_CONTINUE_SEARCH;
}

void InstallFatalHandlers()
{
    SetUnhandledExceptionFilter(OnUnhandledException);
    std::set_terminate(OnTerminate);
}

#else

constexpr std::array<int, 5> FatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t AlternateStackSize = std::size_t{128} * 1024;

bool HasFaultAddress(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
}

// Only calls that are safe in a signal handler from here on, into the prepared buffers.
void OnFatalSignal(int signal, siginfo_t *info, void *context)
{
    if (ClaimFatalReport() && !Settings.GnNoBugRep) {
        TReportText text(fatalReport.data(), fatalReport.size());
        CrashReport::AddHeader(text, BuildVersion);
        text.Text("Signal: ").Text(CrashReport::SignalName(signal)).Text(" (");
        text.Text(CrashReport::SignalMeaning(signal)).Text("), code ").Signed(info->si_code);
        text.Text("; the process ends").Line();
        if (HasFaultAddress(signal) && info->si_code > 0) {
            text.Text("Fault address: ").Hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
            text.Line();
        } else if (info->si_code <= 0) {
            text.Text("Sent by process ").Signed(info->si_pid).Line();
        }
        AddSections(text, CrashReport::CurrentThreadId(), context, "of the failing thread", false);
        AppendFatalReport(text);
    }
    // End with the original signal: with the default action back, the signal raised here (or
    // the faulting instruction, run again on return) ends the process as it would have.
    RestoreDefault(signal);
    // A handler has nothing left to try should raise fail.
    static_cast<void>(raise(signal));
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

#endif

} // namespace

void TCrashReporter::Install()
{
    Install(DefaultReportFolder());
}

void TCrashReporter::Install(const std::string &folder)
{
    if constexpr (!Settings.Enabled) {
        return;
    }
    SetReportPaths(folder);
    static bool installed = false;
    if (!installed) {
        installed = true;
        InstallFatalHandlers();
    }
}

std::string TCrashReporter::DefaultReportFolder()
{
#if defined(_WIN32)
    const wchar_t *local = _wgetenv(L"LOCALAPPDATA");
    if (local == nullptr || *local == L'\0') {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, local, -1, nullptr, 0, nullptr, nullptr);
    std::string folder(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, local, -1, folder.data(), size, nullptr, nullptr);
    folder.resize(std::strlen(folder.c_str()));
    return folder.empty() ? folder : folder + "\\Quorvane";
#elif defined(__APPLE__)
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

std::string TCrashReporter::ReportFile()
{
    return reportFile.data();
}

void TCrashReporter::ReportCurrentException(const char *context) noexcept
{
    if constexpr (!Settings.Enabled || Settings.GnNoBugRep) {
        return;
    }
    try {
        const QString appVersion = QCoreApplication::applicationVersion();
        const std::string version = appVersion.isEmpty() ? BuildVersion : appVersion.toStdString();
        std::vector<char> report(ReportCapacity);
        std::vector<char> scratch(Cap + 1);
        TReportText text(report.data(), report.size());
        CrashReport::AddHeader(text, version.c_str());
        AddCurrentException(text);
        text.Text("Caught: ").Untrusted(context != nullptr ? context : "").Line();
        AddSections(text, CrashReport::CurrentThreadId(), nullptr, "where the exception was caught",
                    true);
        CrashReport::AppendReport(reportFolder.data(), reportFile.data(), text.Data(), text.Size(),
                                  Cap, scratch.data(), scratch.size());
    } catch (...) {
        // Out of memory, most likely: this report is lost, the program goes on.
    }
}
