// SPDX-License-Identifier: MIT
#pragma once

// Answers every message box that opens while it lives, so a test never blocks on one, and
// records what each box showed.

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QTest>

#include <functional>

struct TSeenMessageBox {
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
    QWidget *owner = nullptr;
    bool modal = false;
    bool activeModal = false; // the box was the application's active modal widget
    QRect frame;              // where it stood on the screen while open
};

class TMessageBoxAnswerer : public QObject {
public:
    TMessageBoxAnswerer() { qApp->installEventFilter(this); }
    ~TMessageBoxAnswerer() override { qApp->removeEventFilter(this); }
    TMessageBoxAnswerer(const TMessageBoxAnswerer &) = delete;
    TMessageBoxAnswerer &operator=(const TMessageBoxAnswerer &) = delete;
    TMessageBoxAnswerer(TMessageBoxAnswerer &&) = delete;
    TMessageBoxAnswerer &operator=(TMessageBoxAnswerer &&) = delete;

    // Runs while a box is open, just before it is answered.
    std::function<void(QMessageBox *)> whileOpen;

    QList<TSeenMessageBox> seen;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                // Answered from the box's own event loop, once it has finished showing.
                QMetaObject::invokeMethod(
                    this, [this, guarded = QPointer<QMessageBox>(box)] { Answer(guarded); },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    void Answer(QMessageBox *box)
    {
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        TSeenMessageBox record;
        record.text = box->text();
        record.icon = box->icon();
        for (QAbstractButton *button : box->buttons()) {
            record.buttons.append(box->standardButton(button));
        }
        record.owner = box->parentWidget();
        record.modal = box->isModal();
        record.activeModal = QApplication::activeModalWidget() == box;
        record.frame = box->frameGeometry();
        seen.append(record);

        if (whileOpen) {
            whileOpen(box);
        }
        QAbstractButton *answer = box->buttons().isEmpty() ? nullptr : box->buttons().first();
        if (answer != nullptr) {
            QTest::mouseClick(answer, Qt::LeftButton);
        }
        if (box->isVisible()) {
            box->reject();
        }
    }
};
