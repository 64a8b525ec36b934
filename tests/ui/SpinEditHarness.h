// SPDX-License-Identifier: MIT
#pragma once

// A shown, active window holding the length field between two other controls, so that focus can
// really leave it (Tab, Backtab, a click) and come back; and the inputs the field reacts to.

#include "SpinEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <memory>

class TSpinEditHarness {
public:
    TSpinEditHarness()
    {
        window_.setWindowTitle(QStringLiteral("length field"));
        window_.resize(240, 40);
        before_ = new QLineEdit(&window_);
        before_->setGeometry(4, 8, 60, 23);
        after_ = new QPushButton(QStringLiteral("Generate"), &window_);
        after_->setGeometry(140, 8, 70, 23);
        after_->setFocusPolicy(Qt::StrongFocus);
        NewField();
    }
    // The widgets are owned by the window; a copy would share them.
    TSpinEditHarness(const TSpinEditHarness &) = delete;
    TSpinEditHarness &operator=(const TSpinEditHarness &) = delete;
    TSpinEditHarness(TSpinEditHarness &&) = delete;
    TSpinEditHarness &operator=(TSpinEditHarness &&) = delete;
    ~TSpinEditHarness() = default;

    // Shows the window and waits until it is active, so focus changes deliver focus events.
    [[nodiscard]] bool Show()
    {
        window_.show();
        window_.activateWindow();
        return QTest::qWaitForWindowActive(&window_);
    }

    // Replaces the field by a fresh one, set up as the window's form sets it, with the focus.
    void NewField()
    {
        spin_.reset(); // before the new one, so the tab chain never holds a dangling widget
        spin_ = std::make_unique<TSpinEdit>(&window_);
        spin_->setGeometry(70, 8, 60, 23);
        spin_->setMinimum(6);
        spin_->setMaximum(60);
        spin_->setValue(12);
        QWidget::setTabOrder(before_, spin_.get());
        QWidget::setTabOrder(spin_.get(), after_);
        spin_->show();
        spin_->setFocus(Qt::OtherFocusReason);
    }

    [[nodiscard]] TSpinEdit *Spin() const { return spin_.get(); }
    [[nodiscard]] QLineEdit *Before() const { return before_; }
    [[nodiscard]] QPushButton *After() const { return after_; }
    // The field's own editor, to read where the cursor and the selection stand.
    [[nodiscard]] QLineEdit *Editor() const { return spin_->findChild<QLineEdit *>(); }

    // A turn of the mouse wheel over the field, delta in eighths of a degree (120 = one notch).
    void Wheel(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        const QPointF at = QRectF(spin_->rect()).center();
        QWheelEvent event(at, spin_->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(spin_.get(), &event);
    }

    // A mouse click on the field's up or down button.
    void ClickButton(bool up, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QStyleOptionSpinBox option;
        option.initFrom(spin_.get());
        option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField |
                             QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        option.buttonSymbols = spin_->buttonSymbols();
        option.frame = spin_->hasFrame();
        const QRect button = spin_->style()->subControlRect(
            QStyle::CC_SpinBox, &option, up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown,
            spin_.get());
        QTest::mouseClick(spin_.get(), Qt::LeftButton, modifiers, button.center());
    }

    // Whether text has the form typing gives the field: a whole number on its way.
    [[nodiscard]] static bool IsTypedText(const QString &text)
    {
        static const QRegularExpression kForm(
            QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]*")));
        return kForm.match(text).hasMatch();
    }

    // Whether text is a number as people write one, which a paste may leave in the field.
    [[nodiscard]] static bool IsNumberText(const QString &text)
    {
        static const QRegularExpression kForm(QRegularExpression::anchoredPattern(
            QStringLiteral("[ \\t\\n\\v\\f\\r]*[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?"
                           "[ \\t\\n\\v\\f\\r]*")));
        return kForm.match(text).hasMatch();
    }

    // Whether text has a form the field may show.
    [[nodiscard]] static bool IsFieldText(const QString &text)
    {
        return IsTypedText(text) || IsNumberText(text);
    }

private:
    QWidget window_;
    QLineEdit *before_ = nullptr;
    QPushButton *after_ = nullptr;
    std::unique_ptr<TSpinEdit> spin_;
};
