// SPDX-License-Identifier: MIT
#pragma once

#include <QSpinBox>
#include <QtGlobal>

class QContextMenuEvent;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QTimerEvent;
class QWheelEvent;

// A whole-number field that accepts typing and keeps its value within its range.
//
// The text is read as the number it is (UserText::ParseNumber): a whole number, or one with a
// decimal point, an exponent or white space around it (12.7 reads as 13, " 30" as 30, 1e1 as
// 10). While the user edits it is not clamped (75 stays 75 in a 6..60 field until the focus
// leaves); losing the focus, Enter and Commit() clamp it and write it back as a plain whole
// number, after which value() equals the number shown.
//
// Typing: digits are accepted; a sign only at the start of the text and only while there is none
// there yet, or when the whole text is selected; every other character is refused, so typed text
// has the form [+-]?[0-9]*. Pasted (and dropped or input-method) text is taken whole or not at
// all: it is refused unless the text it would leave has that form or reads as a number, and
// fits the field's 255 characters, so the field never shows a number the user did not enter.
//
// Stepping: Up/Down, the spin buttons and the wheel step by 1; Page Up/Down and Ctrl+wheel by 10.
// A step starts from the number the text stands for, unclamped (empty or unreadable text counts
// as the minimum), and the result is clamped: Down from a typed 75 gives 60, Up from 3 gives 6.
//
// Numbers too large for an int saturate; nothing overflows, whatever the length of the text.
class TSpinEdit : public QSpinBox {
    Q_OBJECT

public:
    explicit TSpinEdit(QWidget *parent = nullptr);

    // The value as the text stands now, rounded but not clamped: an empty field is first reset to
    // the minimum, unreadable text gives the minimum, a number beyond the int range saturates.
    [[nodiscard]] int ReadValue();

    // What losing the focus does: read the text, clamp it to the range, write it back.
    void Commit();

    void stepBy(int steps) override;

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
    StepEnabled stepEnabled() const override;

    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The value a step of delta from the current text lands on.
    [[nodiscard]] int ValueAfterStep(qint64 delta) const;
    void StepIfEnabled(qint64 delta);
    [[nodiscard]] bool AcceptsTypedText(const QString &typed) const;
    void RepairSelection();

    // Set while the spin buttons are stepping: Qt steps them by 10 with Ctrl held, they step by 1.
    bool buttonStepping_ = false;
    // Wheel rotation not yet worth a whole step (high-resolution wheels send fractions of one).
    qint64 wheelRemainder_ = 0;
};
