// SPDX-License-Identifier: MIT
// The main window driven as a user drives it: real clicks, keys and focus changes on the
// offscreen platform.

#include "FormMain.h"
#include "MessageBoxAnswerer.h"
#include "QuorvaneBranding.h"
#include "StoredPictures.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

const QString kLower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
const QString kUpper = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString kDigits = QStringLiteral("0123456789");
const QString kSymbols = QStringLiteral("!@#$%^*?+=-");
const QString kCopied = QStringLiteral("Password copied to Windows clipboard.");

bool AllIn(const QString &text, const QString &pool)
{
    return std::all_of(text.begin(), text.end(), [&](QChar c) { return pool.contains(c); });
}

bool AnyIn(const QString &text, const QString &set)
{
    return std::any_of(text.begin(), text.end(), [&](QChar c) { return set.contains(c); });
}

QPoint CentreOf(const QRect &rect)
{
    return rect.topLeft() + QPoint(rect.width() / 2, rect.height() / 2);
}

} // namespace

class TFormMainTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TfrmMain> form_;

    void Generate() { QTest::mouseClick(form_->btnGeneratePassword, Qt::LeftButton); }

private slots:
    void init()
    {
        form_ = std::make_unique<TfrmMain>();
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    void cleanup() { form_.reset(); }

    void startsAsDrawn()
    {
        QCOMPARE(form_->windowTitle(), QStringLiteral("Quorvane"));
        QCOMPARE(form_->objectName(), QStringLiteral("frmMain"));
        // Segoe UI, or where it is missing the closest family that is installed, asked for by
        // name so that the captions are drawn in it.
        const QStringList closest = {QStringLiteral("Segoe UI"), QStringLiteral("Selawik"),
                                     QStringLiteral("Liberation Sans")};
        const QString family = form_->font().family();
        QVERIFY2(closest.contains(family), qPrintable(family));
        QCOMPARE(QFontInfo(form_->font()).family(), family);
        for (const QString &better : closest.first(closest.indexOf(family))) {
            QVERIFY2(!QFontDatabase::hasFamily(better), qPrintable(better));
        }
        QCOMPARE(form_->font().pointSize(), 9);

        QCOMPARE(form_->edtCharacterCount->minimum(), 6);
        QCOMPARE(form_->edtCharacterCount->maximum(), 60);
        QCOMPARE(form_->edtCharacterCount->value(), 12);
        QCOMPARE(form_->edtCharacterCount->text(), QStringLiteral("12"));
        QVERIFY(!form_->chkNumbers->isChecked());
        QVERIFY(!form_->chkSymbols->isChecked());
        QVERIFY(!form_->chkUppercaseOnly->isChecked());
        QVERIFY(form_->edtPassword->text().isEmpty());
        QVERIFY(form_->edtPassword->isReadOnly());

        QCOMPARE(QApplication::focusWidget(), form_->edtPassword);

        // No default button: Enter in a field must not press one.
        for (QPushButton *button : {form_->btnGeneratePassword, form_->btnCopy, form_->btnExit}) {
            QVERIFY(!button->isDefault());
        }

        QCOMPARE(form_->RzLabel4->text(), QuorvaneBranding::Copyright());
        QCOMPARE(form_->RzURLLabel1->text(), QuorvaneBranding::HomepageUrl());
        QCOMPARE(form_->RzURLLabel1->Url(), QUrl(QuorvaneBranding::HomepageUrl()));
    }

    void controlsStandWhereDrawn_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("drawn");
        // Labels and check boxes may grow to fit their caption in a wider font than the form's.
        QTest::addColumn<bool>("fitsCaption");
        // A field and the rest of its row move right when its label's text, in a wider font,
        // would reach under the field where the form has it: the label, and that place.
        QTest::addColumn<QString>("pushedBy");
        QTest::addColumn<int>("rowStart");

        const QString window = QStringLiteral("frmMain");
        const QString password = QStringLiteral("RzGroupBox2");
        const QString options = QStringLiteral("RzGroupBox1");
        QTest::newRow("RzGroupBox2") << window << QRect(6, 6, 265, 61) << false << QString() << 0;
        QTest::newRow("RzLabel2") << password << QRect(18, 25, 53, 15) << true << QString() << 0;
        QTest::newRow("edtPassword")
            << password << QRect(78, 23, 175, 23) << false << QStringLiteral("RzLabel2") << 78;
        QTest::newRow("RzGroupBox1") << window << QRect(6, 71, 265, 104) << false << QString() << 0;
        QTest::newRow("RzLabel1") << options << QRect(18, 25, 76, 15) << true << QString() << 0;
        QTest::newRow("edtCharacterCount")
            << options << QRect(102, 23, 49, 23) << false << QStringLiteral("RzLabel1") << 102;
        QTest::newRow("RzLabel3") << options << QRect(162, 25, 54, 15) << true
                                  << QStringLiteral("RzLabel1") << 102;
        QTest::newRow("chkNumbers") << options << QRect(18, 56, 106, 17) << true << QString() << 0;
        QTest::newRow("chkSymbols") << options << QRect(144, 56, 102, 17) << true << QString() << 0;
        QTest::newRow("chkUppercaseOnly")
            << options << QRect(18, 77, 98, 17) << true << QString() << 0;
        QTest::newRow("btnGeneratePassword")
            << window << QRect(282, 4, 70, 23) << false << QString() << 0;
        QTest::newRow("btnCopy") << window << QRect(282, 32, 70, 23) << false << QString() << 0;
        QTest::newRow("btnExit") << window << QRect(282, 59, 70, 24) << false << QString() << 0;
        QTest::newRow("Image1") << window << QRect(284, 111, 64, 64) << false << QString() << 0;
        QTest::newRow("RzLabel4") << window << QRect(-2, 187, 352, 15) << false << QString() << 0;
        QTest::newRow("RzURLLabel1") << window << QRect(6, 206, 344, 12) << false << QString() << 0;
    }

    void controlsStandWhereDrawn()
    {
        QFETCH(QString, parent);
        QFETCH(QRect, drawn);
        QFETCH(bool, fitsCaption);
        QFETCH(QString, pushedBy);
        QFETCH(int, rowStart);

        const auto *control =
            form_->findChild<QWidget *>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(control != nullptr);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        const QRect actual = control->geometry();
        if (pushedBy.isEmpty() || actual.x() == drawn.x()) {
            QCOMPARE(actual.topLeft(), drawn.topLeft());
        } else {
            const auto *label = form_->findChild<QLabel *>(pushedBy);
            QVERIFY(label != nullptr);
            const int textEnd = label->x() + label->contentsRect().left() +
                                label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(actual.x() > drawn.x() && textEnd >= rowStart,
                     "moved right though its label's text fits before it");
            QCOMPARE(actual.y(), drawn.y());
        }
        QCOMPARE(actual.height(), drawn.height());
        if (fitsCaption) {
            QVERIFY(actual.width() >= drawn.width());
            QVERIFY(actual.width() >= control->sizeHint().width());
        } else {
            QCOMPARE(actual.width(), drawn.width());
        }
    }

    void windowIsFixedWithoutMaximize()
    {
        QCOMPARE(form_->size(), QSize(356, 224));
        QCOMPARE(form_->minimumSize(), QSize(356, 224));
        QCOMPARE(form_->maximumSize(), QSize(356, 224));
        form_->resize(500, 400);
        QCOMPARE(form_->size(), QSize(356, 224));

        const Qt::WindowFlags flags = form_->windowFlags();
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
        QVERIFY(form_->isWindow());
    }

    // The 128-pixel logo where a pixel is more than one device pixel (CTest runs this once
    // more at QT_SCALE_FACTOR=2), always 64 x 64 on the form.
    void logoFitsThePixelRatio()
    {
        const int picture = form_->devicePixelRatioF() > 1.0 ? 128 : 64;
        const QPixmap shown = form_->Image1->pixmap();
        QCOMPARE(shown.deviceIndependentSize().toSize(), QSize(64, 64));
        QCOMPARE(shown.size(), QSize(picture, picture));
        QCOMPARE(form_->Image1->size(), QSize(64, 64));
        // Compared as the pixmap holds them (premultiplied), at the shown pixel ratio.
        QImage stored = StoredPictures::ReadPng(QStringLiteral(":/logo/logo-%1.png").arg(picture))
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        stored.setDevicePixelRatio(shown.devicePixelRatio());
        QCOMPARE(shown.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), stored);
    }

    void centredOnScreenWhenShown()
    {
        QCOMPARE(CentreOf(form_->geometry()), CentreOf(form_->screen()->availableGeometry()));
    }

    void tabVisitsControlsInOrder()
    {
        const QList<QWidget *> order = {
            form_->edtCharacterCount, form_->chkNumbers,          form_->chkSymbols,
            form_->chkUppercaseOnly,  form_->btnGeneratePassword, form_->btnCopy,
            form_->btnExit,           form_->edtPassword};
        for (QWidget *expected : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), form_->btnExit);
    }

    // Return and the keypad's Enter run the command of the button that has the focus, and
    // nothing anywhere else: no button is the window's default, nor drawn as one, focused or not.
    void enterRunsOnlyTheFocusedButton_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("command"); // "Generate", "Copy", "Exit" or empty: nothing
        const QList<std::pair<QString, QString>> controls = {
            {QStringLiteral("btnGeneratePassword"), QStringLiteral("Generate")},
            {QStringLiteral("btnCopy"), QStringLiteral("Copy")},
            {QStringLiteral("btnExit"), QStringLiteral("Exit")},
            {QStringLiteral("edtPassword"), QString()},
            {QStringLiteral("edtCharacterCount"), QString()},
            {QStringLiteral("chkNumbers"), QString()},
            {QStringLiteral("chkSymbols"), QString()},
            {QStringLiteral("chkUppercaseOnly"), QString()},
        };
        for (const auto &[control, command] : controls) {
            QTest::addRow("Return on %s", qPrintable(control)) << control << command;
            QTest::addRow("keypad Enter on %s", qPrintable(control)) << control << command;
        }
    }

    void enterRunsOnlyTheFocusedButton()
    {
        QFETCH(QString, control);
        QFETCH(QString, command);
        const bool keypad = QByteArray(QTest::currentDataTag()).startsWith("keypad");
        Generate();
        const QString before = form_->edtPassword->text();
        auto *target = form_->findChild<QWidget *>(control);
        QVERIFY(target != nullptr);
        target->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(target->hasFocus());
        for (QPushButton *button : {form_->btnGeneratePassword, form_->btnCopy, form_->btnExit}) {
            QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
        }
        const QList<bool> checked = {form_->chkNumbers->isChecked(), form_->chkSymbols->isChecked(),
                                     form_->chkUppercaseOnly->isChecked()};

        TMessageBoxAnswerer answerer;
        if (keypad) {
            QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
        } else {
            QTest::keyClick(target, Qt::Key_Return);
        }

        // A different 12-letter password comes up with probability 1 - 52^-12.
        QCOMPARE(form_->edtPassword->text() != before, command == QLatin1String("Generate"));
        QCOMPARE(answerer.seen.size(), command == QLatin1String("Copy") ? 1 : 0);
        QCOMPARE(form_->isVisible(), command != QLatin1String("Exit"));
        QCOMPARE(form_->edtCharacterCount->text(), QStringLiteral("12"));
        QCOMPARE((QList<bool>{form_->chkNumbers->isChecked(), form_->chkSymbols->isChecked(),
                              form_->chkUppercaseOnly->isChecked()}),
                 checked);
    }

    void accessibleNames_data()
    {
        QTest::addColumn<QString>("name");
        // The fields are named by the labels beside them.
        QTest::newRow("edtPassword") << QStringLiteral("Password:");
        QTest::newRow("edtCharacterCount") << QStringLiteral("Password Size:");
        QTest::newRow("chkNumbers") << QStringLiteral("Include Numbers");
        QTest::newRow("chkSymbols") << QStringLiteral("Include Symbols");
        QTest::newRow("chkUppercaseOnly") << QStringLiteral("Uppercase Only");
        QTest::newRow("btnGeneratePassword") << QStringLiteral("Generate");
        QTest::newRow("btnCopy") << QStringLiteral("Copy");
        QTest::newRow("btnExit") << QStringLiteral("Exit");
    }

    void accessibleNames()
    {
        QFETCH(QString, name);
        auto *control = form_->findChild<QWidget *>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(control != nullptr);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->text(QAccessible::Name), name);
    }

    // Three passwords give 36 letters; they are all of one case with probability 2 * 2^-36,
    // about 3e-11, so the both-cases check fails by chance far less than once in a million.
    void generateAfterStartUpGivesLettersOfBothCases()
    {
        QString letters;
        for (int i = 0; i < 3; ++i) {
            Generate();
            const QString password = form_->edtPassword->text();
            QCOMPARE(password.size(), 12);
            QVERIFY2(AllIn(password, kLower + kUpper), qPrintable(password));
            letters += password;
        }
        QVERIFY(AnyIn(letters, kLower));
        QVERIFY(AnyIn(letters, kUpper));
    }

    void optionsShapeThePassword_data()
    {
        QTest::addColumn<bool>("numbers");
        QTest::addColumn<bool>("symbols");
        QTest::addColumn<bool>("uppercaseOnly");
        QTest::addColumn<QString>("pool");

        QTest::newRow("letters") << false << false << false << kLower + kUpper;
        QTest::newRow("numbers") << true << false << false << kLower + kUpper + kDigits;
        QTest::newRow("symbols") << false << true << false << kLower + kUpper + kSymbols;
        QTest::newRow("numbers, symbols")
            << true << true << false << kLower + kUpper + kDigits + kSymbols;
        QTest::newRow("uppercase") << false << false << true << kUpper;
        QTest::newRow("uppercase, numbers") << true << false << true << kUpper + kDigits;
        QTest::newRow("uppercase, symbols") << false << true << true << kUpper + kSymbols;
        QTest::newRow("uppercase, numbers, symbols")
            << true << true << true << kUpper + kDigits + kSymbols;
    }

    // Each box must reach its own switch. Three 60-character passwords give 180 draws; the
    // rarest class of any pool (10 digits of 73) is then missed with probability
    // (63/73)^180, about 3e-12, so over every class of every row a false alarm stays below 1e-9.
    void optionsShapeThePassword()
    {
        QFETCH(bool, numbers);
        QFETCH(bool, symbols);
        QFETCH(bool, uppercaseOnly);
        QFETCH(QString, pool);

        for (auto [box, on] :
             {std::pair{form_->chkNumbers, numbers}, std::pair{form_->chkSymbols, symbols},
              std::pair{form_->chkUppercaseOnly, uppercaseOnly}}) {
            if (on) {
                QTest::mouseClick(box, Qt::LeftButton);
                QVERIFY(box->isChecked());
            }
        }
        form_->edtCharacterCount->setValue(60);

        QString drawn;
        for (int i = 0; i < 3; ++i) {
            Generate();
            const QString password = form_->edtPassword->text();
            QCOMPARE(password.size(), 60);
            QVERIFY2(AllIn(password, pool), qPrintable(password));
            drawn += password;
        }
        for (const QString &characterClass : {kLower, kUpper, kDigits, kSymbols}) {
            QCOMPARE(AnyIn(drawn, characterClass), AnyIn(pool, characterClass));
        }
    }

    void tooltipStatesStrength_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("numbers");
        QTest::addColumn<bool>("symbols");
        QTest::addColumn<bool>("uppercaseOnly");
        QTest::addColumn<QString>("tooltip");

        QTest::newRow("start-up") << 12 << false << false << false
                                  << QStringLiteral(
                                         "Strength: 68 bits (12 characters from a pool of 52)");
        QTest::newRow("numbers") << 12 << true << false << false
                                 << QStringLiteral(
                                        "Strength: 71 bits (12 characters from a pool of 62)");
        QTest::newRow("shortest, uppercase with symbols")
            << 6 << false << true << true
            << QStringLiteral("Strength: 31 bits (6 characters from a pool of 37)");
        QTest::newRow("longest, everything")
            << 60 << true << true << false
            << QStringLiteral("Strength: 371 bits (60 characters from a pool of 73)");
        QTest::newRow("longest, uppercase")
            << 60 << false << false << true
            << QStringLiteral("Strength: 282 bits (60 characters from a pool of 26)");
    }

    void tooltipStatesStrength()
    {
        QFETCH(int, count);
        QFETCH(bool, numbers);
        QFETCH(bool, symbols);
        QFETCH(bool, uppercaseOnly);
        QFETCH(QString, tooltip);

        form_->edtCharacterCount->setValue(count);
        form_->chkNumbers->setChecked(numbers);
        form_->chkSymbols->setChecked(symbols);
        form_->chkUppercaseOnly->setChecked(uppercaseOnly);
        Generate();
        QCOMPARE(form_->edtPassword->toolTip(), tooltip);
    }

    // The field shows the start of a new password, as the edit control shows a text just set:
    // the caret at 0 and in view, nothing selected, also after a shorter one.
    void generateShowsTheStartOfThePassword_data()
    {
        QTest::addColumn<QList<int>>("lengths");
        QTest::newRow("60") << QList<int>{60};
        QTest::newRow("60 after 12") << QList<int>{12, 60};
        QTest::newRow("6 after 60") << QList<int>{60, 6};
    }

    void generateShowsTheStartOfThePassword()
    {
        QFETCH(QList<int>, lengths);
        for (const int length : lengths) {
            form_->edtCharacterCount->setValue(length);
            Generate();
        }
        QCOMPARE(form_->edtPassword->text().size(), lengths.last());
        QCOMPARE(form_->edtPassword->cursorPosition(), 0);
        QVERIFY(!form_->edtPassword->hasSelectedText());
        const QRect caret = form_->edtPassword->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY2(form_->edtPassword->rect().contains(caret.center()),
                 qPrintable(QStringLiteral("caret at %1, %2").arg(caret.x()).arg(caret.y())));
    }

    // Two equal 12-letter passwords come up with probability 52^-12, about 3e-21.
    void generateReplacesThePassword()
    {
        Generate();
        const QString first = form_->edtPassword->text();
        Generate();
        const QString second = form_->edtPassword->text();
        QCOMPARE(second.size(), 12);
        QVERIFY(second != first);
    }

    void changingAnOptionDoesNotRegenerate_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key"); // 0: a mouse click instead

        QTest::newRow("tick numbers") << QStringLiteral("chkNumbers") << 0;
        QTest::newRow("tick symbols") << QStringLiteral("chkSymbols") << 0;
        QTest::newRow("tick uppercase") << QStringLiteral("chkUppercaseOnly") << 0;
        QTest::newRow("length up") << QStringLiteral("edtCharacterCount") << int(Qt::Key_Up);
        QTest::newRow("length down") << QStringLiteral("edtCharacterCount") << int(Qt::Key_Down);
    }

    void changingAnOptionDoesNotRegenerate()
    {
        QFETCH(QString, control);
        QFETCH(int, key);

        Generate();
        const QString shown = form_->edtPassword->text();
        const QString tooltip = form_->edtPassword->toolTip();

        auto *widget = form_->findChild<QWidget *>(control);
        QVERIFY(widget != nullptr);
        if (key == 0) {
            QTest::mouseClick(widget, Qt::LeftButton);
        } else {
            widget->setFocus();
            QTest::keyClick(widget, static_cast<Qt::Key>(key));
        }
        QTest::keyClick(widget, Qt::Key_Tab);

        QCOMPARE(form_->edtPassword->text(), shown);
        QCOMPARE(form_->edtPassword->toolTip(), tooltip);
    }

    void passwordFieldIsReadOnlyButSelectable()
    {
        Generate();
        const QString password = form_->edtPassword->text();
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));

        QLineEdit *field = form_->edtPassword;
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("typed"));
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(field->text(), password);

        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(field->selectedText(), password);
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), password);
    }

    void passwordFieldUsesTooltipColours_data()
    {
        QTest::addColumn<bool>("beforeWindow");
        QTest::newRow("palette set before the window") << true;
        QTest::newRow("palette changed while the window is open") << false;
    }

    void passwordFieldUsesTooltipColours()
    {
        QFETCH(bool, beforeWindow);
        const QPalette original = QApplication::palette();
        QPalette distinct = original;
        distinct.setColor(QPalette::ToolTipBase, QColor(0x12, 0x34, 0x56));
        distinct.setColor(QPalette::ToolTipText, QColor(0xfe, 0xdc, 0xba));
        distinct.setColor(QPalette::Base, QColor(0x01, 0x01, 0x01));

        if (beforeWindow) {
            form_.reset();
            QApplication::setPalette(distinct);
            form_ = std::make_unique<TfrmMain>();
        } else {
            QApplication::setPalette(distinct);
            // The change reaches open windows through posted events.
            QCoreApplication::sendPostedEvents();
        }
        const QPalette field = form_->edtPassword->palette();
        const QPalette other = form_->edtCharacterCount->palette();
        QApplication::setPalette(original);

        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QCOMPARE(field.color(group, QPalette::Base), QColor(0x12, 0x34, 0x56));
            QCOMPARE(field.color(group, QPalette::Text), QColor(0xfe, 0xdc, 0xba));
        }
        QCOMPARE(other.color(QPalette::Base), QColor(0x01, 0x01, 0x01));
    }

    void copyPutsThePasswordOnTheClipboardAndConfirms()
    {
        // Away from the middle of the screen, so that a box centred over the window would not
        // pass for one centred on the screen.
        form_->move(form_->screen()->availableGeometry().topLeft() + QPoint(10, 10));
        form_->edtCharacterCount->setValue(60);
        Generate();
        const QString password = form_->edtPassword->text();

        TMessageBoxAnswerer answerer;
        answerer.whileOpen = [this](QMessageBox *) {
            // The window takes no input while the box is open.
            QTest::mouseClick(form_->windowHandle(), Qt::LeftButton, {},
                              form_->btnGeneratePassword->geometry().center());
        };
        QTest::mouseClick(form_->btnCopy, Qt::LeftButton);

        QCOMPARE(QGuiApplication::clipboard()->text(), password);
        QCOMPARE(form_->edtPassword->text(), password);
        QVERIFY(!form_->edtPassword->hasSelectedText());
        QCOMPARE(form_->edtPassword->cursorPosition(), 0);
        const QRect caret = form_->edtPassword->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY(form_->edtPassword->rect().contains(caret.center()));

        QCOMPARE(answerer.seen.size(), 1);
        const TSeenMessageBox &box = answerer.seen.first();
        QCOMPARE(box.text, kCopied);
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
        QCOMPARE(box.owner, form_.get());
        QVERIFY(box.modal);
        QVERIFY(box.activeModal);
        const QPoint offset = CentreOf(box.frame) - CentreOf(form_->screen()->availableGeometry());
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("off by %1, %2").arg(offset.x()).arg(offset.y())));
    }

    // Copy confirms on every run; on an empty field it leaves what the user had on the
    // clipboard, as the edit control's own copy of an empty selection does.
    void copyConfirmsEveryTime_data()
    {
        QTest::addColumn<bool>("generateFirst");
        QTest::addColumn<int>("copies");
        QTest::newRow("empty field") << false << 1;
        QTest::newRow("empty field, twice") << false << 2;
        QTest::newRow("twice in a row") << true << 2;
    }

    void copyConfirmsEveryTime()
    {
        QFETCH(bool, generateFirst);
        QFETCH(int, copies);
        const QString earlier = QStringLiteral("the user's own text");
        QGuiApplication::clipboard()->setText(earlier);
        if (generateFirst) {
            Generate();
        }
        const QString password = form_->edtPassword->text();

        TMessageBoxAnswerer answerer;
        for (int i = 0; i < copies; ++i) {
            QTest::mouseClick(form_->btnCopy, Qt::LeftButton);
        }
        QCOMPARE(answerer.seen.size(), copies);
        for (const TSeenMessageBox &box : std::as_const(answerer.seen)) {
            QCOMPARE(box.text, kCopied);
        }
        QCOMPARE(form_->edtPassword->text(), password);
        QCOMPARE(QGuiApplication::clipboard()->text(), generateFirst ? password : earlier);
    }

    void closingEndsTheEventLoop_data()
    {
        QTest::addColumn<bool>("generateFirst");
        QTest::addColumn<bool>("titleBar");
        QTest::newRow("Exit right after start-up") << false << false;
        QTest::newRow("Exit after Generate") << true << false;
        QTest::newRow("title-bar close") << false << true;
    }

    void closingEndsTheEventLoop()
    {
        QFETCH(bool, generateFirst);
        QFETCH(bool, titleBar);
        if (generateFirst) {
            Generate();
        }
        // Runs once the loop below has started.
        QMetaObject::invokeMethod(
            form_.get(),
            [this, titleBar] {
                if (titleBar) {
                    form_->windowHandle()->close();
                } else {
                    QTest::mouseClick(form_->btnExit, Qt::LeftButton);
                }
            },
            Qt::QueuedConnection);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!form_->isVisible());
    }
};

QTEST_MAIN(TFormMainTest)
#include "FormMainTest.moc"
