// SPDX-License-Identifier: MIT
#include "Accessibility.h"

#include "PasswordEdit.h"
#include "UrlLabel.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QWidget>
#include <QWindow>

namespace {

// Text an assistive tool can read, select in and move the caret over, with no way to change it:
// no editable-text interface, and the value is never set from outside (UI Automation's Value
// pattern sets it through setText).
class TReadOnlyTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    using QAccessibleWidget::QAccessibleWidget;
    using QAccessibleWidget::text;

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface *>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    void setText(QAccessible::Text kind, const QString &text) override
    {
        if (kind != QAccessible::Value) {
            QAccessibleWidget::setText(kind, text);
        }
    }

    [[nodiscard]] QString text(int startOffset, int endOffset) const override
    {
        if (startOffset < 0 || startOffset > endOffset) {
            return {};
        }
        return Shown().mid(startOffset, endOffset - startOffset);
    }

    [[nodiscard]] int characterCount() const override { return static_cast<int>(Shown().size()); }

    // An offset of -2 stands for the caret (AT-SPI's convention).
    [[nodiscard]] QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary,
                                           int *startOffset, int *endOffset) const override
    {
        return QAccessibleTextInterface::textBeforeOffset(AtCaret(offset), boundary, startOffset,
                                                          endOffset);
    }

    [[nodiscard]] QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary,
                                          int *startOffset, int *endOffset) const override
    {
        return QAccessibleTextInterface::textAfterOffset(AtCaret(offset), boundary, startOffset,
                                                         endOffset);
    }

    [[nodiscard]] QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary,
                                       int *startOffset, int *endOffset) const override
    {
        return QAccessibleTextInterface::textAtOffset(AtCaret(offset), boundary, startOffset,
                                                      endOffset);
    }

    // Plain text: no attributes anywhere.
    [[nodiscard]] QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = offset;
        *endOffset = offset;
        return {};
    }

    void scrollToSubstring(int /*startIndex*/, int /*endIndex*/) override {}

protected:
    // The text as assistive tools read it.
    [[nodiscard]] virtual QString Shown() const = 0;

private:
    [[nodiscard]] int AtCaret(int offset) const { return offset == -2 ? cursorPosition() : offset; }
};

// The password field: its text, caret and selection as the window shows them. Only Generate
// writes into it, so that Copy copies what was generated.
class TPasswordEditAccessible final : public TReadOnlyTextAccessible {
public:
    explicit TPasswordEditAccessible(TPasswordEdit *edit)
        : TReadOnlyTextAccessible(edit, QAccessible::EditableText)
    {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        QString text = kind == QAccessible::Value ? Shown() : QString();
        if (text.isEmpty()) {
            text = QAccessibleWidget::text(kind);
        }
        if (text.isEmpty() && kind == QAccessible::Description) {
            text = Edit()->placeholderText();
        }
        return text;
    }
    using TReadOnlyTextAccessible::text;

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.editable = false;
        state.selectableText = true;
        state.passwordEdit = Edit()->echoMode() != QLineEdit::Normal;
        return state;
    }

    [[nodiscard]] int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }

    [[nodiscard]] int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = 0;
        if (selectionIndex == 0 && Edit()->hasSelectedText()) {
            *startOffset = Edit()->selectionStart();
            *endOffset = *startOffset + Edit()->selectionLength();
        }
    }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0) {
            Edit()->setSelection(startOffset, endOffset - startOffset);
        }
    }

    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }

    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0) {
            Edit()->deselect();
        }
    }

    [[nodiscard]] QRect characterRect(int offset) const override
    {
        if (offset < 0 || offset >= characterCount()) {
            return {};
        }
        const QRect local = Edit()->CharacterRect(offset);
        return {Edit()->mapToGlobal(local.topLeft()), local.size()};
    }

    [[nodiscard]] int offsetAtPoint(const QPoint &point) const override
    {
        return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
    }

protected:
    // What the field shows: the password, or nothing while it is masked.
    [[nodiscard]] QString Shown() const override
    {
        return Edit()->echoMode() == QLineEdit::Normal ? Edit()->text() : QString();
    }

private:
    [[nodiscard]] TPasswordEdit *Edit() const { return static_cast<TPasswordEdit *>(widget()); }
};

// The web link: a link whose action opens the address, with the address as its name, value
// and text. It has no caret and no selection, and no place in the Tab order.
class TUrlLabelAccessible final : public TReadOnlyTextAccessible {
public:
    explicit TUrlLabelAccessible(TUrlLabel *label)
        : TReadOnlyTextAccessible(label, QAccessible::Link)
    {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        if (text.isEmpty() && kind == QAccessible::Name) {
            text = Label()->text();
        } else if (text.isEmpty() && kind == QAccessible::Value) {
            text = Label()->Url().toString();
        }
        return text;
    }
    using TReadOnlyTextAccessible::text;

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.linked = true;
        return state;
    }

    [[nodiscard]] QStringList actionNames() const override
    {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }

    [[nodiscard]] QString localizedActionDescription(const QString &name) const override
    {
        if (name == pressAction()) {
            return QStringLiteral("Opens the address in the web browser");
        }
        return QAccessibleWidget::localizedActionDescription(name);
    }

    void doAction(const QString &name) override
    {
        if (name == pressAction()) {
            Label()->Open();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

    [[nodiscard]] int cursorPosition() const override { return 0; }
    void setCursorPosition(int /*position*/) override {}
    [[nodiscard]] int selectionCount() const override { return 0; }

    void selection(int /*selectionIndex*/, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = 0;
    }

    void setSelection(int /*selectionIndex*/, int /*startOffset*/, int /*endOffset*/) override {}
    void addSelection(int /*startOffset*/, int /*endOffset*/) override {}
    void removeSelection(int /*selectionIndex*/) override {}

    [[nodiscard]] QRect characterRect(int offset) const override
    {
        const QRect local = Label()->CharacterRect(offset);
        if (local.isNull()) {
            return {};
        }
        return {Label()->mapToGlobal(local.topLeft()), local.size()};
    }

    [[nodiscard]] int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = Label()->mapFromGlobal(point);
        for (int offset = 0; offset < characterCount(); ++offset) {
            if (Label()->CharacterRect(offset).contains(local)) {
                return offset;
            }
        }
        return -1;
    }

protected:
    [[nodiscard]] QString Shown() const override { return Label()->text(); }

private:
    [[nodiscard]] TUrlLabel *Label() const { return static_cast<TUrlLabel *>(widget()); }
};

// The source of announcements: an object of the window that assistive tools see as a
// notification, the message as its name. It is never drawn.
class TAnnouncement : public QObject {
    Q_OBJECT

public:
    explicit TAnnouncement(QWidget *window) : QObject(window) {}

    [[nodiscard]] QString Message() const { return message_; }
    void SetMessage(const QString &message) { message_ = message; }

private:
    QString message_;
};

class TAnnouncementAccessible final : public QAccessibleObject {
public:
    explicit TAnnouncementAccessible(TAnnouncement *announcement) : QAccessibleObject(announcement)
    {}

    [[nodiscard]] QWindow *window() const override
    {
        const QAccessibleInterface *owner = parent();
        return owner != nullptr ? owner->window() : nullptr;
    }

    [[nodiscard]] QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(object()->parent());
    }

    [[nodiscard]] QAccessibleInterface *child(int /*index*/) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }

    [[nodiscard]] int indexOfChild(const QAccessibleInterface * /*child*/) const override
    {
        return -1;
    }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? static_cast<TAnnouncement *>(object())->Message()
                                         : QString();
    }

    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Notification; }
    [[nodiscard]] QAccessible::State state() const override { return {}; }
};

QAccessibleInterface *CreateInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("TPasswordEdit")) {
        return new TPasswordEditAccessible(static_cast<TPasswordEdit *>(object));
    }
    if (className == QLatin1String("TUrlLabel")) {
        return new TUrlLabelAccessible(static_cast<TUrlLabel *>(object));
    }
    if (className == QLatin1String("TAnnouncement")) {
        return new TAnnouncementAccessible(static_cast<TAnnouncement *>(object));
    }
    return nullptr;
}

} // namespace

namespace Accessibility {

void InstallFactory()
{
    static const bool kInstalled = [] {
        QAccessible::installFactory(&CreateInterface);
        return true;
    }();
    static_cast<void>(kInstalled);
}

void Announce(QWidget *window, const QString &message)
{
    auto *announcement = window->findChild<TAnnouncement *>(QString(), Qt::FindDirectChildrenOnly);
    if (announcement == nullptr) {
        announcement = new TAnnouncement(window);
    }
    announcement->SetMessage(message);
    if (!QAccessible::isActive()) {
        return;
    }
    // A notification that appears is what screen readers speak whatever has the focus.
    QAccessibleEvent event(announcement, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}

} // namespace Accessibility

#include "Accessibility.moc"
