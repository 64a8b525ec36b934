// SPDX-License-Identifier: MIT
#include "SecretClipboard.h"
#include "SecretDataCheck.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include <memory>

using SecretClipboard::TPlatform;

Q_DECLARE_METATYPE(SecretClipboard::TPlatform)
Q_DECLARE_METATYPE(QClipboard::Mode)

class TSecretClipboardTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QGuiApplication::clipboard()->clear(); }

    // The hints of every platform, so a Linux build checks the Windows and macOS ones too.
    void hintsPerPlatform_data()
    {
        QTest::addColumn<TPlatform>("platform");
        QTest::newRow("Linux and BSD") << TPlatform::Unix;
        QTest::newRow("Windows") << TPlatform::Windows;
        QTest::newRow("macOS") << TPlatform::MacOS;
        QTest::newRow("other") << TPlatform::Other;
    }

    void hintsPerPlatform()
    {
        QFETCH(TPlatform, platform);
        const auto expected = SecretDataCheck::ExpectedHints(platform);
        const auto hints = SecretClipboard::HintsFor(platform);
        QCOMPARE(hints.size(), expected.size());
        for (qsizetype i = 0; i < hints.size(); ++i) {
            QCOMPARE(hints[i].Format, expected[i].Format);
            if (expected[i].Value) {
                QCOMPARE(hints[i].Value, *expected[i].Value);
            } else {
                QVERIFY2(!hints[i].Value.isEmpty(), qPrintable(hints[i].Format));
            }
        }
    }

    void mimeDataHoldsTextAndHints_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("letters and digits") << QStringLiteral("Tr0ub4dor3xK");
        QTest::newRow("every symbol") << QStringLiteral("!@#$%^*?+=-");
        QTest::newRow("beyond Latin-1") << QStringLiteral(u"П\u00e4ss\u5bc6\u7801");
        QTest::newRow("beyond the BMP") << QStringLiteral(u"a\U0001F511b");
        QTest::newRow("empty") << QString();
    }

    void mimeDataHoldsTextAndHints()
    {
        QFETCH(QString, text);
        const std::unique_ptr<QMimeData> data(SecretClipboard::MakeSecretMimeData(text));
        const QString problem = SecretDataCheck::Problem(data.get(), text);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // The mode that exists gets the marked text; one the platform lacks is left alone, and so
    // is the clipboard.
    void setTextReplacesOnlyItsMode_data()
    {
        QTest::addColumn<QClipboard::Mode>("mode");
        QTest::newRow("clipboard") << QClipboard::Clipboard;
        QTest::newRow("selection") << QClipboard::Selection;
        QTest::newRow("find buffer") << QClipboard::FindBuffer;
    }

    void setTextReplacesOnlyItsMode()
    {
        QFETCH(QClipboard::Mode, mode);
        QClipboard *clipboard = QGuiApplication::clipboard();
        const bool supported = mode == QClipboard::Clipboard ||
                               (mode == QClipboard::Selection && clipboard->supportsSelection()) ||
                               (mode == QClipboard::FindBuffer && clipboard->supportsFindBuffer());
        const QString before = QStringLiteral("before");
        clipboard->setText(before, QClipboard::Clipboard);

        const QString text = QStringLiteral("Tr0ub4dor3xK");
        SecretClipboard::SetText(text, mode);

        if (supported) {
            const QString problem = SecretDataCheck::Problem(clipboard->mimeData(mode), text);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        if (mode != QClipboard::Clipboard) {
            QCOMPARE(clipboard->text(QClipboard::Clipboard), before);
        }
    }
};

QTEST_MAIN(TSecretClipboardTest)
#include "SecretClipboardTest.moc"
