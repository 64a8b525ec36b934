// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// What the crash reporter would show for an exception: a full box, an assistant, a detail box,
// a simple box, or nothing.
enum TShowSetting {
    ssFullBox = 0,
    ssAssistant = 1,
    ssDetailBox = 2,
    ssSimpleBox = 3,
    ssNothing = 4
};

// The crash reporter's settings, stored with the program and fixed for the run.
struct TCrashReporterSettings {
    bool Enabled;            // active for the whole run
    TShowSetting GnShowCfg;  // what is shown to the user for an exception
    bool GnNoBugRep;         // make no report at all
    bool GnNoScrShot;        // take no screenshot
    bool GnNoSuspend;        // leave the other threads running while the report is made
    bool AutoSave;           // write every report to the file without asking
    const char *BugRepFile;  // the report file's name, inside the per-user folder
    bool AppendBugReps;      // append to the file instead of replacing it
    unsigned BugRepFileSize; // the file's cap in bytes; the oldest whole reports go first
    bool AutoContinue;       // the program goes on after an exception from an event handler
    int AutoRestart;         // restart the program after a report (0: never)
    int AutoClose;           // close the program after a report (0: never)
    bool NoDupExcepts;       // report a repeated identical exception only once
    bool AutoSend;           // the send channels: reports are never sent anywhere
    bool UploadViaHttp;
    bool MailAsSmtpServer;
    bool MailAsSmtpClient;
    bool MailViaMapi;
    bool MailViaMailto;
    bool CheckFreeze;    // watch for a frozen main thread
    bool ReportLeaks;    // report leaks at exit
    bool ListThreads;    // the report lists the threads,
    bool CpuRegs;        // the processor registers (fatal faults),
    bool StackDump;      // the call stack, as symbolized frames (never raw stack memory),
    bool ShowDisAsm;     // and the machine code around the fault (fatal faults)
    const char *Plugins; // further sections of the report

    constexpr bool HasSection(std::string_view name) const
    {
        return std::string_view(Plugins).find(name) != std::string_view::npos;
    }
};

// No mail server, account or password is kept: no channel to send a report exists, and the
// program holds no credential of any kind.
inline constexpr TCrashReporterSettings kCrashReporterSettings = {
    .Enabled = true,
    .GnShowCfg = ssNothing,
    .GnNoBugRep = false,
    .GnNoScrShot = true,
    .GnNoSuspend = true,
    .AutoSave = true,
    .BugRepFile = "exceptionreport.txt",
    .AppendBugReps = true,
    .BugRepFileSize = 200000,
    .AutoContinue = true,
    .AutoRestart = 0,
    .AutoClose = 0,
    .NoDupExcepts = false,
    .AutoSend = false,
    .UploadViaHttp = false,
    .MailAsSmtpServer = false,
    .MailAsSmtpClient = false,
    .MailViaMapi = false,
    .MailViaMailto = false,
    .CheckFreeze = false,
    .ReportLeaks = false,
    .ListThreads = true,
    .CpuRegs = true,
    .StackDump = true,
    .ShowDisAsm = true,
    .Plugins = "modules|processes|hardware",
};

// Records unhandled exceptions and fatal faults silently in a report file in the per-user
// folder. An exception from an event handler is reported and the program goes on; a fatal
// fault (invalid memory access, abort, std::terminate...) is reported and then ends the process
// with its own signal, since memory may be corrupt. Nothing is shown and nothing is sent.
class TCrashReporter {
public:
    // Installs the reporter for the rest of the process, with reports going to the per-user
    // folder. Call first thing in main. Creates nothing: the folder and the file appear with
    // the first report.
    static void Install();
    // The same with reports going to folder (tests). May be called again to change the folder.
    static void Install(const std::string &folder);

    // The per-user folder of the report file: $XDG_STATE_HOME/Quorvane (default
    // ~/.local/state/Quorvane) on Linux, %LOCALAPPDATA%\Quorvane on Windows,
    // ~/Library/Logs/Quorvane on macOS. Empty when the system names no such folder.
    static std::string DefaultReportFolder();
    // The report file in use; empty before Install or without a folder.
    static std::string ReportFile();

    // Appends a report on the exception being handled; call it inside a catch block. context
    // says where it was caught; message, when given, is what the caller read from an exception
    // of a type the reporter does not know (the toolkit's strings). A report that cannot be
    // written is lost silently.
    static void ReportCurrentException(const char *context, const char *message = nullptr) noexcept;
};
