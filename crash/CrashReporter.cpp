// SPDX-License-Identifier: MIT
#include "CrashReporter.h"

#include "CrashPort.h"
#include "CrashReportFile.h"
#include "CrashReportText.h"
#include "CrashReporterShared.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <typeinfo>
#include <vector>

#if defined(__GNUC__) || defined(__clang__)
#include <cxxabi.h>
#endif

namespace CrashReport::Reporter {

const char *const kBuildVersion = QUORVANE_VERSION;

namespace {

constexpr const TCrashReporterSettings &kSettings = kCrashReporterSettings;

// The reporter has one way of doing each thing; these settings state it.
static_assert(kSettings.GnShowCfg == ssNothing, "the reporter never shows anything");
static_assert(kSettings.AutoSave && kSettings.AppendBugReps, "reports are appended to the file");
static_assert(kSettings.AutoContinue && kSettings.AutoRestart == 0 && kSettings.AutoClose == 0,
              "after an exception from an event handler the program goes on");
static_assert(!kSettings.AutoSend && !kSettings.UploadViaHttp && !kSettings.MailAsSmtpServer &&
                  !kSettings.MailAsSmtpClient && !kSettings.MailViaMapi && !kSettings.MailViaMailto,
              "no channel to send a report exists");
static_assert(kSettings.GnNoScrShot && kSettings.GnNoSuspend && !kSettings.CheckFreeze &&
                  !kSettings.ReportLeaks && !kSettings.NoDupExcepts,
              "no screenshot, no suspended threads, no freeze check, no leak report, no "
              "duplicate filter");

constexpr std::size_t kCap = kSettings.BugRepFileSize;
// One report holds at most a quarter of the file, so the file keeps the last few; what a long
// report loses is the end of its process list, the last section.
constexpr std::size_t kReportCapacity = kCap / 4;
constexpr std::size_t kPathCapacity = 4096;

// Prepared at installation, so a fatal fault only has to write.
std::array<char, kPathCapacity> reportFolder{};
std::array<char, kPathCapacity> reportFile{};
std::array<char, kReportCapacity> fatalReport{};
std::array<char, kCap + 1> fatalScratch{};
// The thread writing a fatal report; a second fault elsewhere waits for the end it brings.
std::atomic<long> fatalThread{0};

void SetReportPaths(const std::string &folder)
{
    const std::string file = folder + kFolderSeparator + kSettings.BugRepFile;
    reportFolder[0] = '\0';
    reportFile[0] = '\0';
    if (folder.empty() || file.size() >= kPathCapacity) {
        return;
    }
    std::memcpy(reportFolder.data(), folder.c_str(), folder.size() + 1);
    std::memcpy(reportFile.data(), file.c_str(), file.size() + 1);
}

thread_local TThrowSite lastThrow;

// Where the exception being handled was thrown, when this thread's last recorded throw was it:
// a copy, taken before anything here throws again.
std::optional<TThrowSite> ThrowOfCurrentException() noexcept
{
    const TThrowSite &site = lastThrow;
    if (site.count == 0) {
        return std::nullopt;
    }
    const void *current = HandledExceptionObject();
    if (site.object == nullptr || current == nullptr || site.object == current) {
        return site;
    }
    return std::nullopt;
}

// The type of the exception being handled, readable, or empty when there is none.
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

// The exception being handled: its type and what it says. message, when given, is what the
// caller read from an exception type of its own.
void AddCurrentException(TReportText &text, const char *message)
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
    if (message != nullptr) {
        text.Untrusted(message).Line();
        return;
    }
    try {
        std::rethrow_exception(current);
    } catch (const std::exception &exception) {
        text.Untrusted(exception.what());
    } catch (const std::string &thrown) {
        text.Untrusted(thrown.data(), thrown.size());
    } catch (const char *thrown) {
        text.Untrusted(thrown != nullptr ? thrown : "(null)");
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

} // namespace

TThrowSite &LastThrow() noexcept
{
    return lastThrow;
}

const void *HandledExceptionObject() noexcept
{
#if defined(__GLIBCXX__) || defined(_LIBCPP_VERSION)
    // Both keep the thrown object's address as the exception pointer's one member.
    const std::exception_ptr current = std::current_exception();
    static_assert(sizeof(current) == sizeof(void *));
    const void *object = nullptr;
    // NOLINTNEXTLINE(bugprone-undefined-memory-manipulation): reads the one pointer, copies nothing
    std::memcpy(&object, &current, sizeof(object));
    return object;
#else
    return nullptr;
#endif
}

bool ClaimFatalReport() noexcept
{
    const long self = CurrentThreadId();
    long idle = 0;
    if (fatalThread.compare_exchange_strong(idle, self)) {
        return true;
    }
    if (idle != self) {
        WaitForever();
    }
    return false;
}

TReportText FatalReportText() noexcept
{
    return {fatalReport.data(), fatalReport.size()};
}

void AddSections(TReportText &text, long thread, const void *faultContext, const char *stackTitle,
                 bool demangle, const TThrowSite *thrown) noexcept
{
    if constexpr (kSettings.ListThreads) {
        AddThreads(text, thread);
    }
    if (faultContext != nullptr) {
        if constexpr (kSettings.CpuRegs) {
            AddRegisters(text, faultContext);
        }
        if constexpr (kSettings.ShowDisAsm) {
            AddCode(text, InstructionAddress(faultContext));
        }
    }
    if constexpr (kSettings.StackDump) {
        if (thrown != nullptr) {
            AddFrames(text, "where the exception was thrown", thrown->frames.data(), thrown->count,
                      demangle);
        }
        AddCallStack(text, stackTitle, demangle);
    }
    if constexpr (kSettings.HasSection("hardware")) {
        AddHardware(text);
    }
    if constexpr (kSettings.HasSection("modules")) {
        AddModules(text);
    }
    if constexpr (kSettings.HasSection("processes")) {
        AddProcesses(text);
    }
    text.Close();
}

void AppendFatalReport(const TReportText &text) noexcept
{
    AppendReport(reportFolder.data(), reportFile.data(), text.Data(), text.Size(), kCap,
                 fatalScratch.data(), fatalScratch.size());
}

void ReportTerminate() noexcept
{
    if (!ClaimFatalReport() || kSettings.GnNoBugRep) {
        return;
    }
    try {
        TReportText text = FatalReportText();
        AddHeader(text, kBuildVersion);
        text.Text("Failure: std::terminate was called; the process ends").Line();
        const std::optional<TThrowSite> thrown = ThrowOfCurrentException();
        AddCurrentException(text, nullptr);
        AddSections(text, CurrentThreadId(), nullptr, "where std::terminate was called", true,
                    thrown ? &*thrown : nullptr);
        AppendFatalReport(text);
    } catch (...) {
        // Out of memory while naming the exception: the report is lost, the process ends.
    }
}

} // namespace CrashReport::Reporter

using namespace CrashReport::Reporter;

void TCrashReporter::Install()
{
    Install(DefaultReportFolder());
}

void TCrashReporter::Install(const std::string &folder)
{
    if constexpr (!kSettings.Enabled) {
        return;
    }
    SetReportPaths(folder);
    static bool installed = false;
    if (!installed) {
        installed = true;
        InstallThrowHook();
        InstallFatalHandlers();
    }
}

std::string TCrashReporter::DefaultReportFolder()
{
    return DefaultFolder();
}

std::string TCrashReporter::ReportFile()
{
    return reportFile.data();
}

void TCrashReporter::ReportCurrentException(const char *context, const char *message) noexcept
{
    if constexpr (!kSettings.Enabled || kSettings.GnNoBugRep) {
        return;
    }
    try {
        std::vector<char> report(kReportCapacity);
        std::vector<char> scratch(kCap + 1);
        CrashReport::TReportText text(report.data(), report.size());
        const std::optional<TThrowSite> thrown = ThrowOfCurrentException();
        CrashReport::AddHeader(text, kBuildVersion);
        AddCurrentException(text, message);
        text.Text("Caught: ").Untrusted(context != nullptr ? context : "").Line();
        AddSections(text, CrashReport::CurrentThreadId(), nullptr, "where the exception was caught",
                    true, thrown ? &*thrown : nullptr);
        CrashReport::AppendReport(reportFolder.data(), reportFile.data(), text.Data(), text.Size(),
                                  kCap, scratch.data(), scratch.size());
    } catch (...) {
        // Out of memory, most likely: this report is lost, the program goes on.
    }
}
