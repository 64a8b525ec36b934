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
        m_window.setWindowTitle(QStringLiteral("length field"));
        m_window.resize(240, 40);
        m_before = new QLineEdit(&m_window);
        m_before->setGeometry(4, 8, 60, 23);
        m_after = new QPushButton(QStringLiteral("Generate"), &m_window);
        m_after->setGeometry(140, 8, 70, 23);
        m_after->setFocusPolicy(Qt::StrongFocus);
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
        m_window.show();
        m_window.activateWindow();
        return QTest::qWaitForWindowActive(&m_window);
    }

    // Replaces the field by a fresh one, set up as the window's form sets it, with the focus.
    void NewField()
    {
        m_spin.reset(); // before the new one, so the tab chain never holds a dangling widget
        m_spin = std::make_unique<TSpinEdit>(&m_window);
        m_spin->setGeometry(70, 8, 60, 23);
        m_spin->setMinimum(6);
        m_spin->setMaximum(60);
        m_spin->setValue(12);
        QWidget::setTabOrder(m_before, m_spin.get());
        QWidget::setTabOrder(m_spin.get(), m_after);
        m_spin->show();
        m_spin->setFocus(Qt::OtherFocusReason);
    }

    [[nodiscard]] TSpinEdit *Spin() const { return m_spin.get(); }
    [[nodiscard]] QLineEdit *Before() const { return m_before; }
    [[nodiscard]] QPushButton *After() const { return m_after; }
    // The field's own editor, to read where the cursor and the selection stand.
    [[nodiscard]] QLineEdit *Editor() const { return m_spin->findChild<QLineEdit *>(); }

    // A turn of the mouse wheel over the field, delta in eighths of a degree (120 = one notch).
    void Wheel(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        const QPointF at = QRectF(m_spin->rect()).center();
        QWheelEvent event(at, m_spin->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_spin.get(), &event);
    }

    // A mouse click on the field's up or down button.
    void ClickButton(bool up, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QStyleOptionSpinBox option;
        option.initFrom(m_spin.get());
        option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField |
                             QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        option.buttonSymbols = m_spin->buttonSymbols();
        option.frame = m_spin->hasFrame();
        const QRect button = m_spin->style()->subControlRect(
            QStyle::CC_SpinBox, &option, up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown,
            m_spin.get());
        QTest::mouseClick(m_spin.get(), Qt::LeftButton, modifiers, button.center());
    }

    // Whether text has the only form the field may ever show.
    [[nodiscard]] static bool IsFieldText(const QString &text)
    {
        static const QRegularExpression form(
            QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]*")));
        return form.match(text).hasMatch();
    }

private:
    QWidget m_window;
    QLineEdit *m_before = nullptr;
    QPushButton *m_after = nullptr;
    std::unique_ptr<TSpinEdit> m_spin;
};
