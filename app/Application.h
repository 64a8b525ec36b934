// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

// The application object. Every event passes through notify, so that is where an exception
// escaping an event handler is caught and handed to the crash reporter; the program goes on.
class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
