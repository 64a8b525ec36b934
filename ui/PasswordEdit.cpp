#include "PasswordEdit.h"

#include "SecretClipboard.h"

TPasswordEdit::TPasswordEdit(QWidget *parent) : QLineEdit(parent) {}

void TPasswordEdit::CopySelection()
{
    SecretClipboard::SetText(selectedText());
}
