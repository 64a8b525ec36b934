// SPDX-License-Identifier: MIT
// The window's accessible objects as assistive tools get them on every platform (AT-SPI on
// Linux, UI Automation on Windows, both built on these objects): the password field as text to
// read and never to change, the web link as a link to open. The AT-SPI bus itself is tested in
// tests/system/check-accessibility.sh.

#include "FormMain.h"
#include "MessageBoxAnswerer.h"
#include "OpenedUrls.h"
#include "QuorvaneBranding.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QTest>

class TAccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    // Reading works as for any text field: the password, the caret, the selection, where each
    // character stands. Writing through the accessible object changes nothing, so Copy still
    // copies what Generate made.
    void passwordFieldIsTextToReadOnly()
    {
        TfrmMain form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(form.btnGeneratePassword, Qt::LeftButton);
        const QString password = form.edtPassword->text();
        QCOMPARE(password.size(), 12);

        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(form.edtPassword);
        QVERIFY(field != nullptr);
        QCOMPARE(field->role(), QAccessible::EditableText);
        QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Password:"));
        QCOMPARE(field->text(QAccessible::Value), password);
        QVERIFY(field->text(QAccessible::Description).startsWith(QStringLiteral("Strength: ")));
        const QAccessible::State state = field->state();
        QVERIFY(state.readOnly);
        QVERIFY(!state.editable);
        QVERIFY(state.focusable);
        QVERIFY(state.selectableText);

        QAccessibleTextInterface *text = field->textInterface();
        QVERIFY(text != nullptr);
        QCOMPARE(text->characterCount(), 12);
        QCOMPARE(text->text(0, 12), password);
        QCOMPARE(text->cursorPosition(), 0);
        QCOMPARE(text->selectionCount(), 0);
        form.edtPassword->setSelection(2, 3);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(text->selectionCount(), 1);
        QCOMPARE(std::pair(start, end), std::pair(2, 5));
        // Selecting and moving the caret through it is reading, as the keys do.
        text->setCursorPosition(4);
        QCOMPARE(form.edtPassword->cursorPosition(), 4);
        // Each character lies inside the field, left of the next.
        const QRect fieldRect = field->rect();
        QRect previous;
        for (int offset = 0; offset < 12; ++offset) {
            const QRect character = text->characterRect(offset);
            QVERIFY2(fieldRect.contains(character), qPrintable(QString::number(offset)));
            QVERIFY(previous.isNull() || character.left() >= previous.right());
            QCOMPARE(text->offsetAtPoint(character.center()), offset);
            previous = character;
        }

        // No editable text (AT-SPI's EditableText), and the value (UI Automation's Value
        // pattern, which sets it as text) stays as Generate made it.
        QVERIFY(field->editableTextInterface() == nullptr);
        QVERIFY(field->valueInterface() == nullptr);
        field->setText(QAccessible::Value, QStringLiteral("TAMPERED"));
        QCOMPARE(form.edtPassword->text(), password);
        QCOMPARE(field->text(QAccessible::Value), password);

        TMessageBoxAnswerer answerer;
        QTest::mouseClick(form.btnCopy, Qt::LeftButton);
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), password);
    }

    // A link with the address as its text, out of the Tab order, whose action opens it: the
    // action (UI Automation's Invoke) does what a click does.
    void linkIsALinkThatOpens() const
    {
        const TOpenedUrls opened;
        TfrmMain form;
        QAccessibleInterface *link = QAccessible::queryAccessibleInterface(form.RzURLLabel1);
        QVERIFY(link != nullptr);
        const QString address = QuorvaneBranding::HomepageUrl();
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(link->text(QAccessible::Name), address);
        QCOMPARE(link->text(QAccessible::Value), address);
        QVERIFY(!link->state().focusable);
        QCOMPARE(form.RzURLLabel1->focusPolicy(), Qt::NoFocus);
        QAccessibleTextInterface *text = link->textInterface();
        QVERIFY(text != nullptr);
        QCOMPARE(text->text(0, text->characterCount()), address);
        QVERIFY(link->editableTextInterface() == nullptr);
        link->setText(QAccessible::Value, QStringLiteral("https://example.org"));
        QCOMPARE(form.RzURLLabel1->Url(), QUrl(address));

        QAccessibleActionInterface *actions = link->actionInterface();
        QVERIFY(actions != nullptr);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QVERIFY(opened.urls.isEmpty());
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(opened.urls, QList<QUrl>{QUrl(address)});
    }
};

QTEST_MAIN(TAccessibilityTest)
#include "AccessibilityTest.moc"
