// SPDX-License-Identifier: MIT
// One whole session of the real program, driven through its widgets: start-up, Generate, Copy
// (its box answered), Exit. check-session.sh runs it under strace to see what the program does
// to the system beyond its window.
#include "CrashReporter.h"
#include "FormMain.h"
#include "MessageBoxAnswerer.h"
#include "Startup.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <cstdio>

int main(int argc, char *argv[])
{
    TCrashReporter::Install();

    bool sessionOk = false;
    const int status = RunQuorvane(argc, argv, [&sessionOk](TfrmMain &frmMain) {
        TMessageBoxAnswerer answerer;
        QTest::mouseClick(frmMain.btnGeneratePassword, Qt::LeftButton);
        const QString password = frmMain.edtPassword->text();
        QTest::mouseClick(frmMain.btnCopy, Qt::LeftButton);
        sessionOk = password.size() == 12 && answerer.seen.size() == 1 &&
                    QGuiApplication::clipboard()->text() == password;
        QTest::mouseClick(frmMain.btnExit, Qt::LeftButton);
    });

    if (!sessionOk) {
        static_cast<void>(std::fputs("session: Generate or Copy did not behave\n", stderr));
        return 1;
    }
    return status;
}
