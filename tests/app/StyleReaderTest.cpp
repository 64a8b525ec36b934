// SPDX-License-Identifier: MIT
// The style reader alone, with no application object: Carbon's description as the values the
// painter is given, and descriptions that are not ones read as nothing.

#include "StyleReader.h"

#include <QFile>
#include <QStyle>
#include <QTest>

class TStyleReaderTest : public QObject {
    Q_OBJECT

private slots:
    // NOLINTBEGIN(modernize-raw-string-literal): moc cannot read a file whose raw strings
    // hold braces, and these hold JSON.
    void carbonReadsAsWritten()
    {
        QFile file(QStringLiteral(QUORVANE_STYLES_DIR "/Carbon.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<TStyleDescription> carbon = StyleReader::ReadStyle(file.readAll());
        QVERIFY(carbon.has_value());

        QCOMPARE(carbon->base, QStringLiteral("Fusion"));
        // "palette" fills every group, "disabled" then overrides its own roles.
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QCOMPARE(carbon->palette.color(group, QPalette::Window), QColor(0x2b, 0x2d, 0x30));
            QCOMPARE(carbon->palette.color(group, QPalette::ToolTipBase), QColor(0x1c, 0x25, 0x32));
        }
        QCOMPARE(carbon->palette.color(QPalette::Active, QPalette::Text), QColor(0xe4, 0xe6, 0xe8));
        QCOMPARE(carbon->palette.color(QPalette::Disabled, QPalette::Text),
                 QColor(0x75, 0x78, 0x7c));
        QCOMPARE(carbon->controlFrame, QColor(0x8b, 0x8e, 0x92));
        QCOMPARE(carbon->focusFrame, QColor(0x5e, 0x99, 0xe2));
        QCOMPARE(carbon->toolTipFrame, QColor(0x55, 0x59, 0x5e));
        QCOMPARE(carbon->toolTipPadding, QSize(2, 1));
        QCOMPARE(carbon->styleHints,
                 (QHash<int, int>{{QStyle::SH_DialogButtonBox_ButtonsHaveIcons, 0}}));
        QCOMPARE(carbon->standardIcons,
                 (QHash<int, QString>{{QStyle::SP_MessageBoxInformation,
                                       QStringLiteral(":/styles/Carbon/information.png")}}));
    }

    void optionalPartsLeftOutStayUnset()
    {
        const auto plain = StyleReader::ReadStyle("{\"base\": \"Fusion\"}");
        QVERIFY(plain.has_value());
        QVERIFY(!plain->controlFrame.isValid());
        QVERIFY(!plain->focusFrame.isValid());
        QVERIFY(!plain->toolTipFrame.isValid());
        QVERIFY(plain->styleHints.isEmpty());
        QVERIFY(plain->standardIcons.isEmpty());
    }

    void whatIsNoDescriptionReadsAsNothing_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not JSON") << QByteArray("{\"base\": \"Fusion\"");
        QTest::newRow("not an object") << QByteArray("[\"Fusion\"]");
        QTest::newRow("no base") << QByteArray("{\"palette\": {\"Window\": \"#000000\"}}");
        QTest::newRow("unknown colour role")
            << QByteArray("{\"base\": \"Fusion\", \"palette\": {\"Windows\": \"#000000\"}}");
        QTest::newRow("the roles' count is no role")
            << QByteArray("{\"base\": \"Fusion\", \"palette\": {\"NColorRoles\": \"#000000\"}}");
        QTest::newRow("no colour")
            << QByteArray("{\"base\": \"Fusion\", \"disabled\": {\"Text\": \"grey-ish\"}}");
        QTest::newRow("focus frame no colour")
            << QByteArray("{\"base\": \"Fusion\", \"focusFrame\": 5}");
        QTest::newRow("unknown hint")
            << QByteArray("{\"base\": \"Fusion\", \"styleHints\": {\"SH_NoSuchHint\": 0}}");
        QTest::newRow("hint no whole number")
            << QByteArray("{\"base\": \"Fusion\", \"styleHints\": "
                          "{\"SH_DialogButtonBox_ButtonsHaveIcons\": 0.5}}");
        QTest::newRow("icon outside the resources")
            << QByteArray("{\"base\": \"Fusion\", \"standardIcons\": "
                          "{\"SP_MessageBoxInformation\": \"/tmp/i.png\"}}");
        QTest::newRow("tooltip frame without padding")
            << QByteArray("{\"base\": \"Fusion\", \"toolTipFrame\": \"#55595e\"}");
        QTest::newRow("tooltip padding of one number") << QByteArray(
            "{\"base\": \"Fusion\", \"toolTipFrame\": \"#55595e\", \"toolTipPadding\": [2]}");
        QTest::newRow("negative tooltip padding") << QByteArray(
            "{\"base\": \"Fusion\", \"toolTipFrame\": \"#55595e\", \"toolTipPadding\": [2, -1]}");
    }

    void whatIsNoDescriptionReadsAsNothing()
    {
        QFETCH(QByteArray, json);
        QVERIFY(!StyleReader::ReadStyle(json).has_value());
    }
    // NOLINTEND(modernize-raw-string-literal)
};

QTEST_APPLESS_MAIN(TStyleReaderTest)
#include "StyleReaderTest.moc"
