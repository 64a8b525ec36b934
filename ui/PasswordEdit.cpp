// SPDX-License-Identifier: MIT
#include "PasswordEdit.h"

#include "SecretClipboard.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextLayout>

#include <algorithm>

namespace {

// Whether `action` is the entry of QLineEdit's standard menu with this object name (Qt 6.5 and
// later) or, before that, with this caption ahead of the shortcut text (e.g. "&Copy\tCtrl+C").
bool IsStandardAction(const QAction *action, const QString &objectName, const QString &caption)
{
    return action->objectName() == objectName ||
           (!caption.isEmpty() && action->text().section(QLatin1Char('\t'), 0, 0) == caption);
}

} // namespace

TPasswordEdit::TPasswordEdit(QWidget *parent) : QLineEdit(parent) {}

void TPasswordEdit::CopySelection()
{
    if (hasSelectedText()) {
        SecretClipboard::SetText(selectedText());
    }
}

QMenu *TPasswordEdit::CreateContextMenu()
{
    QMenu *menu = QLineEdit::createStandardContextMenu();
    for (QAction *action : menu->actions()) {
        if (IsStandardAction(action, QStringLiteral("edit-copy"), QLineEdit::tr("&Copy"))) {
            disconnect(action, &QAction::triggered, this, nullptr);
            connect(action, &QAction::triggered, this,
                    [this] { CopySelectedText(QClipboard::Clipboard); });
        } else if (IsStandardAction(action, QStringLiteral("edit-cut"), QLineEdit::tr("Cu&t"))) {
            disconnect(action, &QAction::triggered, this, nullptr);
            connect(action, &QAction::triggered, this, [this] { CutSelectedText(); });
        }
    }
    return menu;
}

QRect TPasswordEdit::CharacterRect(int offset) const
{
    const QString shown = displayText();
    if (offset < 0 || offset >= shown.size()) {
        return {};
    }
    // The shown text laid out as the field lays it out, placed so that the caret's offset falls
    // where the field draws the caret: the middle of its rectangle.
    QTextLayout layout(shown, font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const QRect caret = cursorRect();
    const qreal origin = caret.center().x() - line.cursorToX(cursorPosition());
    const auto left = static_cast<int>(origin + line.cursorToX(offset));
    const auto right = static_cast<int>(origin + line.cursorToX(offset + 1));
    return {left, caret.top(), std::max(right - left, 1), caret.height()};
}

void TPasswordEdit::keyPressEvent(QKeyEvent *event)
{
    // QLineEdit copies for these keys with its own unmarked copy; the rest it handles itself.
    // The cutting keys only copy when the field can be edited.
    const auto cursor = cursorPosition();
    const auto length = static_cast<int>(text().size());
    if (event->matches(QKeySequence::Copy)) {
        CopySelectedText(QClipboard::Clipboard);
        event->accept();
    } else if (!isReadOnly() && event->matches(QKeySequence::Cut)) {
        CutSelectedText();
        event->accept();
    } else if (!isReadOnly() && event->matches(QKeySequence::DeleteEndOfLine)) {
        setSelection(cursor, length - cursor);
        CutSelectedText();
        event->accept();
    } else if (!isReadOnly() && event->matches(QKeySequence::DeleteCompleteLine)) {
        setSelection(0, length);
        CutSelectedText();
        event->accept();
    } else {
        QLineEdit::keyPressEvent(event);
    }
    // Every key QLineEdit takes also puts the selection on the selection clipboard.
    if (event->isAccepted()) {
        MarkSelectionClipboard();
    }
}

void TPasswordEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    // Releasing the left button puts the selection on the selection clipboard.
    if (event->button() == Qt::LeftButton) {
        MarkSelectionClipboard();
    }
}

void TPasswordEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = CreateContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TPasswordEdit::CopySelectedText(QClipboard::Mode mode)
{
    if (hasSelectedText() && echoMode() == QLineEdit::Normal) {
        SecretClipboard::SetText(selectedText(), mode);
    }
}

void TPasswordEdit::CutSelectedText()
{
    if (isReadOnly() || !hasSelectedText()) {
        return;
    }
    CopySelectedText(QClipboard::Clipboard);
    del();
}

// QLineEdit has already put its unmarked copy there by the time this runs, in the same event
// handler. That copy never leaves the program: X11 and Wayland hand the selection to others
// only on request, through the event loop, and by then it holds the marked data.
void TPasswordEdit::MarkSelectionClipboard()
{
    if (QGuiApplication::clipboard()->supportsSelection()) {
        CopySelectedText(QClipboard::Selection);
    }
}
