// SPDX-License-Identifier: MIT
#include "SpinEdit.h"

#include "UserText.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStringView>
#include <QStyle>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

namespace {

constexpr int kWheelStep = 120; // one notch of an ordinary mouse wheel, in eighths of a degree
constexpr int kPageStep = 10;
// The longest text the field takes: room for any number anyone could mean, and more. Kept small
// because Qt's editor undoes a refused insertion one character at a time, each a copy of the text.
constexpr int kMaxTextLength = 255;

bool IsDigit(QChar c)
{
    return UserText::IsDigit(c.unicode());
}

bool IsSign(QChar c)
{
    return UserText::IsSign(c.unicode());
}

std::u16string_view Utf16(QStringView text)
{
    return {text.utf16(), static_cast<std::size_t>(text.size())};
}

// Whether the field takes text: the form typing gives, [+-]?[0-9]* (empty and a lone sign on the
// way to a number), or a number as people write one, which only a paste can bring.
bool IsFieldText(QStringView text)
{
    const std::u16string_view utf16 = Utf16(text);
    return UserText::IsWholeNumberText(utf16) || UserText::ParseNumber(utf16).has_value();
}

// The number text stands for, rounded and saturated to the int range; nothing when it holds no
// number.
std::optional<int> ReadNumber(QStringView text)
{
    return UserText::ParseNumber(Utf16(text));
}

// Whether the line edit would take this keystroke as typed characters rather than as a command:
// it carries a character that is not a control code, and Ctrl is not held (Ctrl+Alt is AltGr on
// Windows, which types characters).
bool TypesCharacters(const QKeyEvent &event)
{
    const QString typed = event.text();
    const bool hasCharacter = std::any_of(
        typed.begin(), typed.end(), [](QChar c) { return c.category() != QChar::Other_Control; });
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const bool command =
        modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
    return hasCharacter && !command;
}

} // namespace

TSpinEdit::TSpinEdit(QWidget *parent) : QSpinBox(parent)
{
    // The editor cuts an insertion short at its limit. Letting it hold one character more than
    // the field takes makes every cut-short insertion too long, so validate() refuses it whole.
    lineEdit()->setMaxLength(kMaxTextLength + 1);
}

// setValue() rewrites the text from the value even when the value itself is unchanged (while the
// user types, QSpinBox already holds the clamped number), so it serves to write the text back.

int TSpinEdit::ReadValue()
{
    if (text().isEmpty()) {
        setValue(minimum());
    }
    return ReadNumber(text()).value_or(minimum());
}

void TSpinEdit::Commit()
{
    const int number = ReadNumber(text()).value_or(minimum());
    setValue(std::clamp(number, minimum(), maximum()));
}

void TSpinEdit::stepBy(int steps)
{
    if (buttonStepping_) {
        steps = steps > 0 ? 1 : -1;
    }
    setValue(ValueAfterStep(steps));
    if (style()->styleHint(QStyle::SH_SpinBox_SelectOnStep, nullptr, this) != 0) {
        selectAll();
    }
}

QValidator::State TSpinEdit::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    const bool fits = input.size() <= kMaxTextLength;
    return fits && IsFieldText(input) ? QValidator::Acceptable : QValidator::Invalid;
}

int TSpinEdit::valueFromText(const QString &text) const
{
    return ReadNumber(text).value_or(minimum());
}

QString TSpinEdit::textFromValue(int value) const
{
    // Plain ASCII digits whatever the locale: the field accepts nothing else.
    return QString::number(value);
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    // A step is offered whenever it would change the text, so the buttons grey out at the bounds
    // but still bring an out-of-range entry back into the range.
    StepEnabled enabled = StepNone;
    if (isReadOnly()) {
        return enabled;
    }
    const QString current = text();
    if (textFromValue(ValueAfterStep(1)) != current) {
        enabled |= StepUpEnabled;
    }
    if (textFromValue(ValueAfterStep(-1)) != current) {
        enabled |= StepDownEnabled;
    }
    return enabled;
}

void TSpinEdit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    // The step sizes are fixed, whatever modifier is held.
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const bool up = event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp;
        const bool page = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
        const int size = page ? kPageStep : 1;
        StepIfEnabled(up ? size : -size);
        event->accept();
        return;
    }
    case Qt::Key_Enter:
    case Qt::Key_Return:
        // Enter settles the entry as leaving the field would; the base class then selects the
        // text and passes the key on.
        Commit();
        break;
    default:
        if (TypesCharacters(*event) && !AcceptsTypedText(event->text())) {
            event->accept(); // refused: the keystroke is swallowed and the text stays
            return;
        }
        break;
    }
    QSpinBox::keyPressEvent(event);
    RepairSelection();
}

void TSpinEdit::wheelEvent(QWheelEvent *event)
{
    const qint64 rotation = wheelRemainder_ + event->angleDelta().y();
    const qint64 notches = rotation / kWheelStep;
    wheelRemainder_ = rotation % kWheelStep;
    if (notches != 0) {
        const bool page = event->modifiers().testFlag(Qt::ControlModifier);
        StepIfEnabled(page ? notches * kPageStep : notches);
    }
    event->accept();
}

void TSpinEdit::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() == Qt::PopupFocusReason) {
        // A context menu opened over the field: the user has not left it, so the entry stays as
        // typed (and a Paste from that menu lands in it). The base class would rewrite the text
        // from its clamped value here, so only the editor is told, and the frame repainted.
        QCoreApplication::sendEvent(lineEdit(), event);
        update();
        return;
    }
    Commit();
    QSpinBox::focusOutEvent(event);
}

void TSpinEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QSpinBox::contextMenuEvent(event); // its Undo and Redo may need the same repair as the keys
    RepairSelection();
}

// The spin buttons step from these three: a press, the auto-repeat timer while the button is held,
// and a move from one button onto the other.
void TSpinEdit::mousePressEvent(QMouseEvent *event)
{
    const QScopedValueRollback buttons(buttonStepping_, true);
    QSpinBox::mousePressEvent(event);
}

void TSpinEdit::mouseMoveEvent(QMouseEvent *event)
{
    const QScopedValueRollback buttons(buttonStepping_, true);
    QSpinBox::mouseMoveEvent(event);
}

void TSpinEdit::timerEvent(QTimerEvent *event)
{
    const QScopedValueRollback buttons(buttonStepping_, true);
    QSpinBox::timerEvent(event);
}

int TSpinEdit::ValueAfterStep(qint64 delta) const
{
    const qint64 from = ReadNumber(text()).value_or(minimum());
    return static_cast<int>(std::clamp<qint64>(from + delta, minimum(), maximum()));
}

void TSpinEdit::StepIfEnabled(qint64 delta)
{
    if (delta == 0 || !(stepEnabled() & (delta > 0 ? StepUpEnabled : StepDownEnabled))) {
        return;
    }
    // Any step larger than the range lands on a bound, so narrowing to int loses nothing.
    const qint64 span = qint64{maximum()} - minimum() + 1;
    stepBy(static_cast<int>(std::clamp(delta, -span, span)));
#if QT_CONFIG(accessibility)
    // Screen readers hear the new value, as they do from Qt's own step keys and spin buttons.
    QAccessibleValueChangeEvent changed(this, value());
    QAccessible::updateAccessibility(&changed);
#endif
}

// Qt's line edit can come out of a redo with a selection that reaches outside the text; the next
// insertion then wipes the text. The cause is in qtbase,
// src/widgets/widgets/qwidgetlinecontrol.cpp: QWidgetLineControl::internalRedo() restores the
// selection recorded with each undone command without bounding it by the text as the redo leaves
// it. No Qt bug report names it. Seen on Qt 6.4.2, and the function reads the same in the later Qt
// 6 sources looked at, so the repair stands for all of Qt 6; SpinEditTest::redoKeepsTheNextDigit
// checks it, and on a Qt with a fix shows it unneeded. Such a selection is dropped, leaving the
// cursor where it was.
void TSpinEdit::RepairSelection()
{
#if QT_VERSION < QT_VERSION_CHECK(7, 0, 0)
    QLineEdit *edit = lineEdit();
    const bool broken = edit->hasSelectedText() &&
                        (edit->selectionStart() < 0 || edit->selectionEnd() > edit->text().size());
    if (broken) {
        edit->deselect();
    }
#endif
}

bool TSpinEdit::AcceptsTypedText(const QString &typed) const
{
    if (typed.size() != 1) {
        return false;
    }
    const QChar c = typed.front();
    if (IsDigit(c)) {
        return true; // a digit in front of a sign is still refused, by validate()
    }
    if (!IsSign(c)) {
        return false;
    }
    const QLineEdit *edit = lineEdit();
    const QString current = edit->text();
    const int at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const bool wholeSelected = edit->selectedText().size() == current.size();
    const bool hasSign = !current.isEmpty() && IsSign(current.front());
    return at == 0 && (!hasSign || wholeSelected);
}
