// SPDX-License-Identifier: MIT
#pragma once

#include "ui_FormMain.h"

#include <QWidget>

// The program's one window: the password field, the options that shape the password and the
// Generate, Copy and Exit commands. Its controls come from FormMain.ui and are public members
// under their form names (btnGeneratePassword, edtCharacterCount, edtPassword, ...).
class TfrmMain : public QWidget, public Ui::TfrmMain {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget *parent = nullptr);

    // Generate: a new password from the length and the three options replaces the shown one.
    void btnGeneratePasswordClick();
    // Copy: the shown password goes to the clipboard, then a confirmation waits for OK.
    void btnCopyClick();
    // Exit: closes the window, which ends the program.
    void btnExitClick();
};
