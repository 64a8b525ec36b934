// SPDX-License-Identifier: MIT
// The style manager: Carbon applied to the whole application and to the real window, and a
// style that is missing or unreadable leaving the look alone.

#include "StyleManager.h"
#include "FormMain.h"
#include "MessageBoxAnswerer.h"
#include "StoredStyle.h"

#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QToolTip>

#include <array>
#include <memory>
#include <utility>

namespace {

// The tooltip window on the screen, or nullptr.
QWidget *VisibleToolTip()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->windowType() == Qt::ToolTip && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

} // namespace

class TStyleManagerTest : public QObject {
    Q_OBJECT

private slots:
    // Runs first: nothing has been applied yet, so "unchanged" means the default look.
    void missingOrUnreadableStyleKeepsTheLook_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("showErrorBox");
        QTest::addColumn<QString>("message"); // empty: no box

        QTest::newRow("missing, box") << QStringLiteral("Graphite") << true
                                      << QStringLiteral("The style \"Graphite\" was not found.");
        QTest::newRow("missing, no box") << QStringLiteral("Graphite") << false << QString();
        QTest::newRow("wrong case") << QStringLiteral("carbon") << true
                                    << QStringLiteral("The style \"carbon\" was not found.");
        QTest::newRow("a path, not a name")
            << QStringLiteral("../styles/Carbon") << true
            << QStringLiteral("The style \"../styles/Carbon\" was not found.");
        QTest::newRow("a letter beyond ASCII")
            << QStringLiteral("Carb\u00f6n") << true
            << QStringLiteral("The style \"Carb\u00f6n\" was not found.");
        QTest::newRow("empty") << QString() << true
                               << QStringLiteral("The style \"\" was not found.");
        QTest::newRow("unknown colour role")
            << QStringLiteral("UnknownRole") << true
            << QStringLiteral("The style \"UnknownRole\" could not be loaded.");
        QTest::newRow("unknown base style")
            << QStringLiteral("UnknownBase") << true
            << QStringLiteral("The style \"UnknownBase\" could not be loaded.");
        QTest::newRow("bad colour, no box") << QStringLiteral("BadColour") << false << QString();
        QTest::newRow("unknown style hint")
            << QStringLiteral("UnknownHint") << true
            << QStringLiteral("The style \"UnknownHint\" could not be loaded.");
        QTest::newRow("tooltip frame without its padding")
            << QStringLiteral("BadToolTip") << true
            << QStringLiteral("The style \"BadToolTip\" could not be loaded.");
        QTest::newRow("focus colour that is no colour")
            << QStringLiteral("BadFocusFrame") << true
            << QStringLiteral("The style \"BadFocusFrame\" could not be loaded.");
    }

    void missingOrUnreadableStyleKeepsTheLook()
    {
        QFETCH(QString, name);
        QFETCH(bool, showErrorBox);
        QFETCH(QString, message);

        const QStyle *style = QApplication::style();
        const QString styleName = style->name();
        const QPalette palette = QApplication::palette();
#if QT_CONFIG(style_stylesheet) // the Windows build's Qt has no style sheets (scripts/mingw-deps)
        const QString sheet = qApp->styleSheet();
#endif

        TMessageBoxAnswerer answerer;
        QVERIFY(!TStyleManager::TrySetStyle(name, showErrorBox));

        QCOMPARE(QApplication::style(), style);
        QCOMPARE(QApplication::style()->name(), styleName);
        QCOMPARE(QApplication::palette(), palette);
#if QT_CONFIG(style_stylesheet)
        QCOMPARE(qApp->styleSheet(), sheet);
#endif
        if (message.isEmpty()) {
            QVERIFY(answerer.seen.isEmpty());
        } else {
            QCOMPARE(answerer.seen.size(), 1);
            QCOMPARE(answerer.seen.first().text, message);
            QCOMPARE(answerer.seen.first().icon, QMessageBox::Critical);
            QCOMPARE(answerer.seen.first().buttons,
                     QList<QMessageBox::StandardButton>{QMessageBox::Ok});
        }
    }

    void carbonIsApplied()
    {
        // As a platform theme does, tooltips start with a light palette of their own.
        QPalette themedTips;
        themedTips.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
        themedTips.setColor(QPalette::ToolTipText, Qt::black);
        QToolTip::setPalette(themedTips);

        TMessageBoxAnswerer answerer;
        QVERIFY(TStyleManager::TrySetStyle(QStringLiteral("Carbon"), true));
        QVERIFY(answerer.seen.isEmpty());
        QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase),
                 QApplication::palette().color(QPalette::ToolTipBase));
        QCOMPARE(QToolTip::palette().color(QPalette::ToolTipText),
                 QApplication::palette().color(QPalette::ToolTipText));
    }

    void carbonIsDarkThroughout_data()
    {
        QTest::addColumn<QPalette::ColorGroup>("group");
        QTest::addColumn<QPalette::ColorRole>("role");
        QTest::addColumn<int>("minLightness");
        QTest::addColumn<int>("maxLightness");

        const auto groups = std::to_array<std::pair<QPalette::ColorGroup, const char *>>(
            {{QPalette::Active, "active"}, {QPalette::Inactive, "inactive"}});
        for (const auto &[group, groupName] : groups) {
            for (const auto role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase,
                                    QPalette::Button, QPalette::ToolTipBase}) {
                QTest::addRow("%s %d, a background", groupName, int(role))
                    << group << role << 0 << 80;
            }
            for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                    QPalette::ToolTipText, QPalette::HighlightedText}) {
                QTest::addRow("%s %d, a text", groupName, int(role)) << group << role << 200 << 255;
            }
        }
        // Disabled text is dimmed but still readable on the dark backgrounds.
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            QTest::addRow("disabled %d, a text", int(role))
                << QPalette::Disabled << role << 90 << 160;
        }
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
            QTest::addRow("disabled %d, a background", int(role))
                << QPalette::Disabled << role << 0 << 80;
        }
    }

    void carbonIsDarkThroughout()
    {
        QFETCH(QPalette::ColorGroup, group);
        QFETCH(QPalette::ColorRole, role);
        QFETCH(int, minLightness);
        QFETCH(int, maxLightness);

        const int lightness = QApplication::palette().color(group, role).lightness();
        QVERIFY2(lightness >= minLightness && lightness <= maxLightness,
                 qPrintable(QString::number(lightness)));
    }

    // A tooltip is a dark box in a 1-pixel frame lighter than itself (the toolkit's frame is in
    // the text colour: a white box), with its text kept 2 pixels clear of the frame at the sides
    // and 1 above and below.
    void carbonTooltipsHaveAQuietFrame()
    {
        QWidget owner;
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QToolTip::showText(owner.mapToGlobal(QPoint(5, 5)), QStringLiteral("Strength: 75 bits"),
                           &owner);
        QWidget *tip = nullptr;
        QTRY_VERIFY((tip = VisibleToolTip()) != nullptr);
        const QImage shown = tip->grab().toImage();
        QToolTip::hideText();

        const QColor frame(0x55, 0x59, 0x5e);
        const QColor fill = QApplication::palette().color(QPalette::ToolTipBase);
        const int right = shown.width() - 1;
        const int bottom = shown.height() - 1;
        for (const QPoint edge : {QPoint(0, 0), QPoint(right / 2, 0), QPoint(right, bottom / 2),
                                  QPoint(right / 2, bottom), QPoint(0, bottom / 2)}) {
            QCOMPARE(shown.pixelColor(edge), frame);
        }
        // Clear of text: two columns inside the frame at each side, one row above and below.
        for (int y = 1; y < bottom; ++y) {
            for (const int x : {1, 2, right - 2, right - 1}) {
                QCOMPARE(shown.pixelColor(x, y), fill);
            }
        }
        for (int x = 1; x < right; ++x) {
            QCOMPARE(shown.pixelColor(x, 1), fill);
            QCOMPARE(shown.pixelColor(x, bottom - 1), fill);
        }
    }

    // The toolkit's own light clip-art gives way to Carbon's marks in its message boxes.
    void carbonMessageBoxesUseItsOwnMarks()
    {
        QMessageBox box(QMessageBox::Information, QString(), QStringLiteral("text"),
                        QMessageBox::Ok);
        box.ensurePolished();
        QVERIFY(box.button(QMessageBox::Ok)->icon().isNull());

        const QPixmap shown = box.iconPixmap();
        const QImage carbon =
            QIcon(QStringLiteral(":/styles/Carbon/information.png"))
                .pixmap(shown.deviceIndependentSize().toSize(), shown.devicePixelRatio())
                .toImage();
        QVERIFY(!carbon.isNull());
        QCOMPARE(shown.toImage().convertToFormat(QImage::Format_ARGB32),
                 carbon.convertToFormat(QImage::Format_ARGB32));
    }

    // Carbon keeps the drawings of group boxes and line edits for their next repaints; one that
    // differs in what it shows must never come out like another of the same size.
    void carbonRedrawsWhatChanged()
    {
        QWidget window;
        window.resize(400, 200);
        auto *first = new QGroupBox(QStringLiteral("Options"), &window);
        auto *second = new QGroupBox(QStringLiteral("Password"), &window);
        auto *plain = new QLineEdit(&window);
        auto *red = new QLineEdit(&window);
        first->setGeometry(0, 0, 150, 60);
        second->setGeometry(200, 0, 150, 60);
        plain->setGeometry(0, 100, 150, 23);
        red->setGeometry(200, 100, 150, 23);
        QPalette redBase = red->palette();
        redBase.setColor(QPalette::Base, Qt::red);
        red->setPalette(redBase);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QVERIFY(first->grab().toImage() != second->grab().toImage());
        first->setTitle(QStringLiteral("Password"));
        QCOMPARE(first->grab().toImage(), second->grab().toImage());

        const QPoint inside(75, 11);
        QCOMPARE(red->grab().toImage().pixelColor(inside), QColor(Qt::red));
        QCOMPARE(plain->grab().toImage().pixelColor(inside),
                 QApplication::palette().color(QPalette::Base));

        red->setFocus();
        QTRY_VERIFY(red->hasFocus());
        const QImage unfocused = plain->grab().toImage();
        QCOMPARE(unfocused.pixelColor(inside), QApplication::palette().color(QPalette::Base));
        plain->setFocus();
        QTRY_VERIFY(plain->hasFocus());
        QVERIFY(plain->grab().toImage() != unfocused);
        plain->setEnabled(false);
        QCOMPARE(plain->grab().toImage().pixelColor(inside),
                 QApplication::palette().color(QPalette::Disabled, QPalette::Base));
    }

    // Carbon frames a group box with its own reading of Fusion's frame picture and keeps the
    // drawing once it repeats; the box must come out as Fusion draws it, with and without a title.
    void carbonGroupBoxesLookAsFusionDrawsThem_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("checkable");
        QTest::newRow("titled") << QStringLiteral("Your New Password") << false;
        QTest::newRow("untitled") << QString() << false;
        QTest::newRow("checkable") << QStringLiteral("Options") << true;
    }

    void carbonGroupBoxesLookAsFusionDrawsThem()
    {
        QFETCH(QString, title);
        QFETCH(bool, checkable);
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QVERIFY(fusion != nullptr);
        QWidget window;
        window.resize(300, 250);
        auto *carbon = new QGroupBox(title, &window);
        auto *plain = new QGroupBox(title, &window);
        for (QGroupBox *box : {carbon, plain}) {
            box->setCheckable(checkable);
        }
        plain->setStyle(fusion.get());
        carbon->setGeometry(6, 6, 265, 104);
        plain->setGeometry(6, 120, 265, 104);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Drawn directly at first, then from the kept picture: the same every time. A check box
        // in the title has Carbon's own edge, so it is left out of the comparison.
        QRect checkBox;
        if (checkable) {
            QStyleOptionGroupBox option;
            option.initFrom(carbon);
            option.text = title;
            option.subControls =
                QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            option.features = QStyleOptionFrame::None;
            checkBox = carbon->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                       QStyle::SC_GroupBoxCheckBox, carbon);
            QVERIFY(!checkBox.isEmpty());
        }
        const auto withoutCheckBox = [&checkBox](QImage image) {
            image.setDevicePixelRatio(1.0);
            QPainter(&image).fillRect(checkBox, Qt::magenta);
            return image;
        };
        const QImage fusionLook = withoutCheckBox(plain->grab().toImage());
        for (int drawing = 0; drawing < 3; ++drawing) {
            QCOMPARE(withoutCheckBox(carbon->grab().toImage()), fusionLook);
        }
    }

    void carbonReachesEveryControlOfTheWindow()
    {
        TfrmMain form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        const QFontInfo formFont(form.font());
        for (QWidget *control : form.findChildren<QWidget *>()) {
            if (control == form.RzURLLabel1 || control->parentWidget() == form.RzURLLabel1) {
                continue;
            }
            const QFontInfo font(control->font());
            QVERIFY2(font.family() == formFont.family() && font.pixelSize() == formFont.pixelSize(),
                     qPrintable(control->objectName() + QLatin1String(": ") + font.family()));
        }
        for (QWidget *captioned : std::initializer_list<QWidget *>{
                 form.RzLabel1, form.RzLabel2, form.RzLabel3, form.chkNumbers, form.chkSymbols,
                 form.chkUppercaseOnly, form.RzLabel4, form.RzURLLabel1}) {
            QVERIFY2(captioned->width() >= captioned->sizeHint().width(),
                     qPrintable(captioned->objectName()));
        }

        QCOMPARE(form.edtPassword->palette().color(QPalette::Base),
                 QApplication::palette().color(QPalette::ToolTipBase));
        QCOMPARE(form.RzURLLabel1->palette().color(QPalette::WindowText), QColor(Qt::white));
    }

    // The base style keeps its button drawings in the pixmap cache under the palette object
    // too: a box's button with a palette of its own in the same colours must find the picture
    // the last one left. Each 700-pixel button is a 1.9 MB picture, so five new ones would
    // push the oldest entry out of the cache's 10 MB.
    void carbonButtonsOfTheSameColoursShareTheirPicture()
    {
        QPixmapCache::clear();
        QPixmapCache::setCacheLimit(10240);
        const auto drawAnew = [] {
            QWidget window;
            window.resize(720, 720);
            auto *button = new QPushButton(QStringLiteral("OK"), &window);
            button->setGeometry(0, 0, 700, 700);
            QPalette own = QApplication::palette();
            own.setColor(QPalette::Button, QApplication::palette().color(QPalette::Button));
            button->setPalette(own);
            static_cast<void>(window.grab());
        };
        drawAnew();
        QPixmap marker(4, 4);
        marker.fill(Qt::magenta);
        QVERIFY(QPixmapCache::insert(QStringLiteral("quorvane-test-marker"), marker));
        for (int window = 0; window < 8; ++window) {
            drawAnew();
        }
        QPixmap found;
        QVERIFY(QPixmapCache::find(QStringLiteral("quorvane-test-marker"), &found));
    }

    // A window made anew (every Copy's message box) brings palettes of its own in the colours
    // of the last one: its drawings are those already kept, and nothing new is remembered. Kept
    // by the palette's identity, each such window filled the pixmap cache with pictures never
    // drawn again, 15 kB a box up to the cache's 10 MB. Real Copy cycles keep nothing new either.
    void carbonKeepsNothingNewForWindowsOfTheSameColours()
    {
        const auto drawAnew = [] {
            QWidget window;
            window.resize(300, 120);
            auto *box = new QGroupBox(QStringLiteral("Your New Password"), &window);
            box->setGeometry(6, 6, 265, 61);
            auto *field = new QLineEdit(&window);
            field->setGeometry(6, 80, 175, 23);
            // The same colours, in palettes of their own.
            for (QWidget *control : std::initializer_list<QWidget *>{box, field}) {
                QPalette own = QApplication::palette();
                own.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
                control->setPalette(own);
            }
            static_cast<void>(window.grab());
            static_cast<void>(window.grab());
        };
        drawAnew();
        const int remembered = StoredStyle::DrawingsRemembered();
        QVERIFY(remembered > 0);
        for (int window = 0; window < 10; ++window) {
            drawAnew();
        }
        QCOMPARE(StoredStyle::DrawingsRemembered(), remembered);

        TfrmMain form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TMessageBoxAnswerer answerer;
        const auto copyWithItsBox = [&form] {
            QTest::mouseClick(form.btnGeneratePassword, Qt::LeftButton);
            QTest::mouseClick(form.btnCopy, Qt::LeftButton);
            form.repaint();
        };
        for (int cycle = 0; cycle < 3; ++cycle) {
            copyWithItsBox();
        }
        const int afterFirstBoxes = StoredStyle::DrawingsRemembered();
        for (int cycle = 0; cycle < 20; ++cycle) {
            copyWithItsBox();
        }
        QCOMPARE(answerer.seen.size(), 23);
        QCOMPARE(StoredStyle::DrawingsRemembered(), afterFirstBoxes);
    }
};

QTEST_MAIN(TStyleManagerTest)
#include "StyleManagerTest.moc"
