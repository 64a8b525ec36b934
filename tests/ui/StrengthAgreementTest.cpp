// SPDX-License-Identifier: MIT
// The window's tooltip and quorvane-cli --strength give the same whole bits for the same
// settings: both show the core's one figure.
#include "CliRun.h"
#include "FormMain.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <string>

class TStrengthAgreementTest : public QObject {
    Q_OBJECT

private slots:
    void windowAndCommandLineAgree_data()
    {
        QTest::addColumn<bool>("numbers");
        QTest::addColumn<bool>("symbols");
        QTest::addColumn<bool>("uppercaseOnly");
        for (int switches = 0; switches < 8; ++switches) {
            const bool numbers = (switches & 1) != 0;
            const bool symbols = (switches & 2) != 0;
            const bool upper = (switches & 4) != 0;
            QTest::addRow("numbers %d, symbols %d, upper case only %d", numbers, symbols, upper)
                << numbers << symbols << upper;
        }
    }

    void windowAndCommandLineAgree()
    {
        QFETCH(bool, numbers);
        QFETCH(bool, symbols);
        QFETCH(bool, uppercaseOnly);

        const auto form = std::make_unique<TfrmMain>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The check boxes are clicked as a user clicks them; each length is typed.
        if (numbers) {
            QTest::mouseClick(form->chkNumbers, Qt::LeftButton);
        }
        if (symbols) {
            QTest::mouseClick(form->chkSymbols, Qt::LeftButton);
        }
        if (uppercaseOnly) {
            QTest::mouseClick(form->chkUppercaseOnly, Qt::LeftButton);
        }
        QCOMPARE(form->chkNumbers->isChecked(), numbers);
        QCOMPARE(form->chkSymbols->isChecked(), symbols);
        QCOMPARE(form->chkUppercaseOnly->isChecked(), uppercaseOnly);

        const QRegularExpression windowText(QStringLiteral(
            "^Strength: (\\d+) bits \\((\\d+) characters from a pool of (\\d+)\\)$"));
        const QRegularExpression cliText(QStringLiteral(
            "^(\\d+) bits per password \\((\\d+) characters from a pool of (\\d+)\\)$"));
        for (int length = 6; length <= 60; ++length) {
            form->edtCharacterCount->setFocus();
            QTest::keyClick(form->edtCharacterCount, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(form->edtCharacterCount, QString::number(length));
            QTest::mouseClick(form->btnGeneratePassword, Qt::LeftButton);
            QCOMPARE(form->edtPassword->text().size(), length);

            QuorvaneCore::TPasswordRules rules;
            rules.IncludeNumbers = numbers;
            rules.IncludeSymbols = symbols;
            rules.UppercaseOnly = uppercaseOnly;
            const QString cli = QString::fromStdString(
                QuorvaneCli::StrengthText(QuorvaneCore::TComposer(rules), length));

            const auto inWindow = windowText.match(form->edtPassword->toolTip());
            const auto inCli = cliText.match(cli);
            QVERIFY2(inWindow.hasMatch(), qPrintable(form->edtPassword->toolTip()));
            QVERIFY2(inCli.hasMatch(), qPrintable(cli));
            for (int part = 1; part <= 3; ++part) {
                QCOMPARE(inWindow.captured(part), inCli.captured(part));
            }
            QCOMPARE(inWindow.captured(2), QString::number(length));
        }
    }
};

QTEST_MAIN(TStrengthAgreementTest)
#include "StrengthAgreementTest.moc"
