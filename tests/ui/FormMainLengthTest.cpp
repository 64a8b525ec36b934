// SPDX-License-Identifier: MIT
// What the user types into the length field is what Generate uses, settled into 6..60 first,
// whether or not the click moved the focus out of the field.

#include "FormMain.h"

#include <QApplication>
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
};

QTEST_MAIN(TFormMainLengthTest)
#include "FormMainLengthTest.moc"
