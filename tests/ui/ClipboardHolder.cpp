// SPDX-License-Identifier: MIT
// Test tool: puts a text on the system clipboards the way the program does and keeps them until
// its standard input closes, so that another process can look at what they offer.
//   quorvane_clipboard_holder settext TEXT  through SecretClipboard::SetText
//   quorvane_clipboard_holder field TEXT    a shown read-only field holding TEXT: the select
//                                           all key (the selection clipboard), then the copy key
// Prints "ready" on standard output once the clipboards are set. Gives up after a minute.
#include "PasswordEdit.h"
#include "SecretClipboard.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <array>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 3 || (args[1] != "settext" && args[1] != "field")) {
        static_cast<void>(
            std::fputs("usage: quorvane_clipboard_holder settext|field TEXT\n", stderr));
        return 2;
    }

    TPasswordEdit edit;
    if (args[1] == "settext") {
        SecretClipboard::SetText(args[2]);
    } else {
        edit.setReadOnly(true);
        edit.setText(args[2]);
        edit.show();
        if (!QTest::qWaitForWindowExposed(&edit)) {
            static_cast<void>(std::fputs("the field was not shown\n", stderr));
            return 1;
        }
        QTest::keySequence(&edit, QKeySequence::SelectAll);
        QTest::keySequence(&edit, QKeySequence::Copy);
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [] {
        std::array<char, 64> buffer{};
        if (read(STDIN_FILENO, buffer.data(), buffer.size()) <= 0) {
            QApplication::quit();
        }
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &app, [] { QCoreApplication::exit(3); });
    giveUp.start(60'000);

    // Whoever waits for "ready" would wait in vain: give up at once.
    if (std::puts("ready") < 0 || std::fflush(stdout) != 0) {
        return 1;
    }
    return QApplication::exec();
}
