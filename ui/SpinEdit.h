#pragma once

#include <QSpinBox>

// A whole-number field that accepts typing and keeps its value within its range.
class TSpinEdit : public QSpinBox {
    Q_OBJECT

public:
    explicit TSpinEdit(QWidget *parent = nullptr);

    // The value as the text stands now, without clamping: an empty field is first reset to the
    // minimum, unreadable text gives the minimum, a number is rounded to an integer.
    [[nodiscard]] int ReadValue();

    // What losing the focus does: read the text, clamp it to the range, write it back.
    void Commit();
};
