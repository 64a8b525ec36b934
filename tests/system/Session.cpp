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
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>

#include <cstdint>
#include <cstdio>
#include <cstring>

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

    bool sessionOk = false;
    const char *dumpAllowed = nullptr;
    const int status = RunQuorvane(argc, argv, [&](TfrmMain &frmMain) {
        dumpAllowed = DumpAllowed();
        if (openLink) {
            QTest::mouseClick(frmMain.RzURLLabel1, Qt::LeftButton);
            const QString record = qEnvironmentVariable("QUORVANE_LINK_RECORD");
            const QDeadlineTimer deadline(20000);
            while (!QFileInfo::exists(record) && !deadline.hasExpired()) {
                QTest::qWait(50);
            }
            sessionOk = QFileInfo::exists(record);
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
    if (!sessionOk) {
        static_cast<void>(std::fputs(openLink ? "session: the link started no browser\n"
                                              : "session: Generate or Copy did not behave\n",
                                     stderr));
        return 1;
    }
    return status;
}
