// SPDX-License-Identifier: MIT
// One whole session of the real program, driven through its widgets: start-up, Generate, Copy
// (its box answered), Exit. check-session.sh runs it under strace to see what the program does
// to the system beyond its window. The running window also checks that the system would write
// no dump of it. With --fault-after-copy the session fails with an invalid memory access where
// it would click Exit, holding the password (NoCoreDumpTest). With --open-link the session
// clicks the web link instead and waits until the file $QUORVANE_LINK_RECORD exists, which the
// browser that check-link.sh puts on PATH writes.
#include "CrashReporter.h"
#include "FormMain.h"
#include "MessageBoxAnswerer.h"
#include "Startup.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

// Seen from outside, so that the compiler cannot tell that the address is 0.
volatile std::uintptr_t nullAddress = 0;

// Why the system could still write a dump of this process after a fatal fault; nullptr when it
// could not.
const char *DumpAllowed()
{
#ifdef __linux__
    if (prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) {
        return "the process is dumpable";
    }
#endif
#ifdef _WIN32
    if ((GetErrorMode() & SEM_NOGPFAULTERRORBOX) == 0) {
        return "a fault would go to Windows Error Reporting";
    }
#else
    rlimit core = {};
    if (getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_cur != 0) {
        return "the core file limit is not 0";
    }
#endif
    return nullptr;
}

#ifdef _WIN32

// As a user's own error mode, unlike the program's: what the browser must get back.
constexpr UINT kUserErrorMode = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
// The system's program for https addresses (Wine's classes merge no user's own over it).
const wchar_t *const kHttpsCommand = L"Software\\Classes\\https\\shell\\open\\command";

void SetHttpsCommand(const std::wstring &command)
{
    static_cast<void>(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kHttpsCommand, nullptr, REG_SZ,
                                      command.c_str(),
                                      static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))));
}

std::wstring &SystemHttpsCommand()
{
    static std::wstring command;
    return command;
}

// The user's error mode, and the browser of the test ($QUORVANE_TEST_BROWSER) as the program
// for https addresses until LinkRecordFault gives the system's back.
void PrepareLinkTest()
{
    static_cast<void>(SetErrorMode(kUserErrorMode));
    std::wstring &system = SystemHttpsCommand();
    system.resize(1024);
    auto size = static_cast<DWORD>(system.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kHttpsCommand, nullptr, RRF_RT_REG_SZ, nullptr,
                     system.data(), &size) == ERROR_SUCCESS) {
        system.resize(size / sizeof(wchar_t) - 1);
    } else {
        system.clear();
    }
    QString browser = qEnvironmentVariable("QUORVANE_TEST_BROWSER");
    if (browser.startsWith(QLatin1Char('/'))) {
        browser.prepend(QStringLiteral("Z:")); // a path of the Linux host under Wine
    }
    const std::wstring command = L"\"" + browser.toStdWString() + L"\" \"%1\"";
    SetHttpsCommand(command);
}

// What is wrong with what the browser was given; nullptr when nothing.
const char *LinkRecordFault(const QString &record)
{
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return "no record of the browser";
    }
    const QString text = QString::fromUtf8(file.readAll());
    // Windows hands a started program its starter's error mode; Wine hands it none (0), which
    // still keeps the program's own SEM_NOGPFAULTERRORBOX from the browser.
    const bool underWine =
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    if (!text.contains(QStringLiteral("error-mode=%1\n").arg(kUserErrorMode)) &&
        !(underWine && text.contains(QStringLiteral("error-mode=0\n")))) {
        static_cast<void>(std::fprintf(stderr, "session: %s", qPrintable(text)));
        return "the browser did not get the user's error mode";
    }
    if (!text.contains(QStringLiteral("mark=kept as given\n"))) {
        return "the browser did not get the user's environment";
    }
    return nullptr;
}

// The system's program for https addresses again.
void EndLinkTest()
{
    if (!SystemHttpsCommand().empty()) {
        SetHttpsCommand(SystemHttpsCommand());
    }
}

#else

// check-link.sh sets the test up and reads the record.
void PrepareLinkTest() {}
const char *LinkRecordFault(const QString & /*record*/)
{
    return nullptr;
}
void EndLinkTest() {}

#endif

} // namespace

int main(int argc, char *argv[])
{
    TCrashReporter::Install();
    const bool faultAfterCopy = argc > 1 && std::strcmp(argv[1], "--fault-after-copy") == 0;
    const bool openLink = argc > 1 && std::strcmp(argv[1], "--open-link") == 0;
    if (faultAfterCopy || openLink) {
        argv[1] = argv[0];
        --argc;
        ++argv;
    }

    if (openLink) {
        PrepareLinkTest();
    }
    bool sessionOk = false;
    const char *dumpAllowed = nullptr;
    const char *linkFault = nullptr;
    const int status = RunQuorvane(argc, argv, [&](TfrmMain &frmMain) {
        dumpAllowed = DumpAllowed();
        // Outside text in a message once the window is up (check-session.sh looks for it,
        // escaped, on standard error).
        if (qEnvironmentVariableIsSet("QUORVANE_SESSION_SAYS")) {
            qWarning("session says: %s", qPrintable(qEnvironmentVariable("QUORVANE_SESSION_SAYS")));
        }
        if (openLink) {
            QTest::mouseClick(frmMain.RzURLLabel1, Qt::LeftButton);
            const QString record = qEnvironmentVariable("QUORVANE_LINK_RECORD");
            const QDeadlineTimer deadline(20000);
            while (!QFileInfo::exists(record) && !deadline.hasExpired()) {
                QTest::qWait(50);
            }
            sessionOk = QFileInfo::exists(record);
            linkFault = sessionOk ? LinkRecordFault(record) : nullptr;
            QTest::mouseClick(frmMain.btnExit, Qt::LeftButton);
            return;
        }
        TMessageBoxAnswerer answerer;
        QTest::mouseClick(frmMain.btnGeneratePassword, Qt::LeftButton);
        const QString password = frmMain.edtPassword->text();
        QTest::mouseClick(frmMain.btnCopy, Qt::LeftButton);
        sessionOk = password.size() == 12 && answerer.seen.size() == 1 &&
                    QGuiApplication::clipboard()->text() == password;
        if (faultAfterCopy && sessionOk) {
            // NOLINTNEXTLINE(performance-no-int-to-ptr): a write the compiler cannot see through
            *reinterpret_cast<volatile int *>(nullAddress) = 1;
        }
        QTest::mouseClick(frmMain.btnExit, Qt::LeftButton);
    });

    if (dumpAllowed != nullptr) {
        static_cast<void>(std::fprintf(stderr, "session: %s\n", dumpAllowed));
        return 1;
    }
    if (openLink) {
        EndLinkTest();
    }
    if (linkFault != nullptr) {
        static_cast<void>(std::fprintf(stderr, "session: %s\n", linkFault));
        return 1;
    }
    if (!sessionOk) {
        static_cast<void>(std::fputs(openLink ? "session: the link started no browser\n"
                                              : "session: Generate or Copy did not behave\n",
                                     stderr));
        return 1;
    }
    return status;
}
