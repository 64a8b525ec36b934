// SPDX-License-Identifier: MIT
// The link label: how it looks, and that a click, and only a click, opens its address.

#include "UrlLabel.h"

#include "FormFont.h"
#include "OpenedUrls.h"

#include <QApplication>
#include <QFontInfo>
#include <QTest>

class TUrlLabelTest : public QObject {
    Q_OBJECT

private slots:
    void looksLikeALinkVisitedOrNot()
    {
        QWidget window;
        window.setFont(QFont(QStringLiteral("Serif"), 14)); // the link keeps its own font
        TUrlLabel label(&window);

        QCOMPARE(label.font().family(), FormFont::Family());
        // A size in points, which follows the font resolution: 11 pixels at 96 dpi.
        QCOMPARE(label.font().pointSizeF(), 8.25);
        QCOMPARE(label.logicalDpiY(), 96);
        QCOMPARE(QFontInfo(label.font()).pixelSize(), 11);
        QVERIFY(label.font().underline());
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QCOMPARE(label.palette().color(group, QPalette::WindowText), QColor(Qt::white));
        }
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    }

    // The link draws its text from the captions' font engine, scaled: it must look as a label
    // in its own font draws it, at the window's place and size, for any address.
    void drawsAsALabelInItsFont_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("alignment");
        const int centre = Qt::AlignCenter;
        QTest::newRow("the window's") << QStringLiteral("https://quorvane.org") << centre;
        QTest::newRow("kerning and ligature pairs")
            << QStringLiteral("https://AVATAR.example/office/Tw?fi=ffl&To=Yo") << centre;
        QTest::newRow("a character the font lacks") << QStringLiteral("https://例え.jp") << centre;
        QTest::newRow("bottom right")
            << QStringLiteral("https://quorvane.org") << int(Qt::AlignRight | Qt::AlignBottom);
        QTest::newRow("top left") << QStringLiteral("https://quorvane.org")
                                  << int(Qt::AlignLeft | Qt::AlignTop);
    }

    void drawsAsALabelInItsFont() const
    {
        QFETCH(QString, address);
        QFETCH(int, alignment);
        QWidget window;
        window.setFont(FormFont::Font());
        TUrlLabel link(&window);
        QLabel label(&window);
        for (QLabel *shown : {static_cast<QLabel *>(&link), &label}) {
            shown->setGeometry(6, 206, 344, 12);
            shown->setAlignment(Qt::Alignment(alignment));
            shown->setTextFormat(Qt::PlainText);
            shown->setText(address);
        }
        label.setFont(link.font());
        label.setPalette(link.palette());
        QCOMPARE(link.grab().toImage(), label.grab().toImage());
    }

    void opensOnAClickOnly_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("releaseInside");
        QTest::addColumn<bool>("opens");

        QTest::newRow("left click") << Qt::LeftButton << true << true;
        QTest::newRow("right click") << Qt::RightButton << true << false;
        QTest::newRow("released outside") << Qt::LeftButton << false << false;
    }

    void opensOnAClickOnly() const
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, releaseInside);
        QFETCH(bool, opens);

        const TOpenedUrls opened;
        const QUrl url(QStringLiteral("https://example.org/quorvane"));
        TUrlLabel label;
        label.resize(200, 12);
        label.setText(url.toString());
        label.SetUrl(url);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));

        const QPoint inside = label.rect().center();
        QTest::mousePress(&label, button, {}, inside);
        QTest::mouseRelease(&label, button, {}, releaseInside ? inside : QPoint(300, 40));

        QCOMPARE(opened.urls, opens ? QList<QUrl>{url} : QList<QUrl>{});
    }

    void aFailureToOpenShowsNothing() const
    {
        const TOpenedUrls opened;
        TUrlLabel label;
        label.resize(200, 12);
        label.SetUrl(QUrl(QStringLiteral("quorvane-nowhere:home")));
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        const qsizetype windows = QApplication::topLevelWidgets().size();

        QTest::mouseClick(&label, Qt::LeftButton);
        QCoreApplication::processEvents();

        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(opened.urls.isEmpty());
    }
};

QTEST_MAIN(TUrlLabelTest)
#include "UrlLabelTest.moc"
