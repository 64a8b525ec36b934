#include "SpinEdit.h"

TSpinEdit::TSpinEdit(QWidget *parent) : QSpinBox(parent) {}

int TSpinEdit::ReadValue()
{
    return value();
}

void TSpinEdit::Commit() {}
