// SPDX-License-Identifier: MIT
#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <QRect>

class QMenu;

// The password field. Every way of copying out of it marks the data as secret: the copy keys,
// the context menu and, where the system has one (X11, Wayland), the selection clipboard that
// selecting with the mouse or the keyboard fills.
class TPasswordEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TPasswordEdit(QWidget *parent = nullptr);

    // Puts the selected text on the system clipboard, marked as secret. With nothing selected
    // it leaves the clipboard as it was, as the edit control's own copy does: an empty field
    // must not wipe what the user had there.
    void CopySelection();

    // The standard edit menu of the field, its Copy and Cut going through the marking. The
    // caller owns the menu.
    [[nodiscard]] QMenu *CreateContextMenu();

    // Where the character at `offset` of the shown text is drawn, in the field's coordinates
    // (for assistive tools); an empty rectangle for an offset outside the text.
    [[nodiscard]] QRect CharacterRect(int offset) const;

    // QLineEdit's own copy, cut and menu put the text on the clipboard unmarked. They stay
    // hidden so that no code reaches them through this class by mistake.
    void copy() const = delete;
    void cut() = delete;
    QMenu *createStandardContextMenu() = delete;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The user's copy: like QLineEdit's, it copies nothing when nothing is selected or the text
    // is masked.
    void CopySelectedText(QClipboard::Mode mode);
    void CutSelectedText();
    // Puts the selection on the selection clipboard, marked, where QLineEdit puts it unmarked.
    void MarkSelectionClipboard();
};
