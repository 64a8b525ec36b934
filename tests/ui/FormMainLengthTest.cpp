// SPDX-License-Identifier: MIT
// What the user types or pastes into the length field is what Generate uses, settled into 6..60
// first, whether or not the click moved the focus out of the field.

#include "CommonMethods.h"
#include "FormMain.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

class TFormMainLengthTest : public QObject {
    Q_OBJECT

private slots:
    void typedLengthIsSettledBeforeGenerate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("buttonTakesFocus"); // false: as on macOS
        QTest::addColumn<int>("length");

        for (const bool focus : {true, false}) {
            const char *how = focus ? "" : ", focus stays";
            QTest::addRow("16%s", how) << QStringLiteral("16") << focus << 16;
            QTest::addRow("3 is raised to 6%s", how) << QStringLiteral("3") << focus << 6;
            QTest::addRow("75 is lowered to 60%s", how) << QStringLiteral("75") << focus << 60;
            QTest::addRow("empty becomes 6%s", how) << QString() << focus << 6;
        }
    }

    void typedLengthIsSettledBeforeGenerate()
    {
        QFETCH(QString, typed);
        QFETCH(bool, buttonTakesFocus);
        QFETCH(int, length);

        TfrmMain form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        if (!buttonTakesFocus) {
            form.btnGeneratePassword->setFocusPolicy(Qt::NoFocus);
        }

        QTest::mouseClick(form.edtCharacterCount, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), form.edtCharacterCount);
        QTest::keyClick(form.edtCharacterCount, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form.edtCharacterCount, Qt::Key_Delete);
        QTest::keyClicks(form.edtCharacterCount, typed);
        QTest::mouseClick(form.btnGeneratePassword, Qt::LeftButton);

        QCOMPARE(QApplication::focusWidget() == form.btnGeneratePassword, buttonTakesFocus);
        QCOMPARE(form.edtCharacterCount->text(), QString::number(length));
        QCOMPARE(form.edtPassword->text().size(), length);
    }

    // A number pasted into the field is the length Generate uses, rounded and settled into the
    // bounds, as the click takes the focus from the field.
    void pastedLengthIsReadAsTheNumberItIs_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<int>("length");

        QTest::newRow("12.7") << QStringLiteral("12.7") << 13;
        QTest::newRow("space before") << QStringLiteral(" 30") << 30;
        QTest::newRow("space after") << QStringLiteral("30 ") << 30;
        QTest::newRow("1e1") << QStringLiteral("1e1") << 10;
        QTest::newRow("75.5 is lowered to 60") << QStringLiteral("75.5") << 60;
    }

    void pastedLengthIsReadAsTheNumberItIs()
    {
        QFETCH(QString, pasted);
        QFETCH(int, length);

        TfrmMain form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));

        QGuiApplication::clipboard()->setText(pasted);
        QTest::mouseClick(form.edtCharacterCount, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), form.edtCharacterCount);
        QTest::keyClick(form.edtCharacterCount, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form.edtCharacterCount, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form.edtCharacterCount->text(), pasted);
        QTest::mouseClick(form.btnGeneratePassword, Qt::LeftButton);

        QCOMPARE(form.edtCharacterCount->text(), QString::number(length));
        QCOMPARE(form.edtPassword->text().size(), length);
    }

    // The field's bounds and start value are core's, which the command line checks a length
    // against too, and its description names them.
    void boundsAreCores()
    {
        TfrmMain form;
        QCOMPARE(form.edtCharacterCount->minimum(), CommonMethods::kMinLength);
        QCOMPARE(form.edtCharacterCount->maximum(), CommonMethods::kMaxLength);
        QCOMPARE(form.edtCharacterCount->value(), CommonMethods::kDefaultLength);
        const QString bounds = QStringLiteral("%1 to %2")
                                   .arg(CommonMethods::kMinLength)
                                   .arg(CommonMethods::kMaxLength);
        QVERIFY2(form.edtCharacterCount->accessibleDescription().contains(bounds),
                 qPrintable(form.edtCharacterCount->accessibleDescription()));
    }
};

QTEST_MAIN(TFormMainLengthTest)
#include "FormMainLengthTest.moc"
