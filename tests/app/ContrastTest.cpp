// SPDX-License-Identifier: MIT
// How well the real window in the Carbon style can be seen: the edges of the controls that carry
// meaning (the unchecked boxes, the two fields, the focus marks) against what lies on either side
// of them, at least 3:1, and every text against its background, at least 4.5:1 (WCAG 2.1's
// non-text contrast and contrast minimum). Everything is measured in the window's own pixels as
// the platform hands them out, and the figures are printed.

#include "FormFont.h"
#include "FormMain.h"
#include "MessageBoxAnswerer.h"
#include "StyleManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// WCAG 2.1's relative luminance of an sRGB colour.
double Luminance(const QColor &colour)
{
    const auto linear = [](float value) {
        const auto channel = static_cast<double>(value);
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double Contrast(const QColor &a, const QColor &b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The pixels of a window's client area as the platform shows them.
QImage Shown(QWidget *window)
{
    QImage image = window->screen()->grabWindow(window->winId()).toImage();
    image.setDevicePixelRatio(1.0);
    return image;
}

// A rectangle of `widget` in the device pixels of its window.
QRect InWindow(const QWidget *widget, const QRect &rect)
{
    const qreal ratio = widget->devicePixelRatioF();
    const QRect inWindow = rect.translated(widget->mapTo(widget->window(), QPoint(0, 0)));
    return {QPoint(qRound(inWindow.left() * ratio), qRound(inWindow.top() * ratio)),
            QPoint(qRound((inWindow.right() + 1) * ratio) - 1,
                   qRound((inWindow.bottom() + 1) * ratio) - 1)};
}

struct TEdge {
    double outside = 0; // the edge against what lies around the control
    double inside = 0;  // against what lies within it, on the sides that count
};

// The edge of a control around `rect` (in the image's pixels), on the middle of each side: on a
// line from two pixels out inwards, the first pixel that differs from the surroundings, against
// those and against the pixel next to it further in. The weakest side counts; for the inside,
// only the sides named in `insideSides` ("l", "t", "r", "b").
TEdge EdgeAround(const QImage &image, const QRect &rect, const QString &insideSides)
{
    constexpr int kOut = 2;
    constexpr int kIn = 4;
    const QPoint centre = rect.center();
    struct TWalk {
        QChar side;
        QPoint from;
        QPoint step;
    };
    const std::array<TWalk, 4> walks{{{u'l', {rect.left() - kOut, centre.y()}, {1, 0}},
                                      {u'r', {rect.right() + kOut, centre.y()}, {-1, 0}},
                                      {u't', {centre.x(), rect.top() - kOut}, {0, 1}},
                                      {u'b', {centre.x(), rect.bottom() + kOut}, {0, -1}}}};
    TEdge weakest{1e9, 1e9};
    for (const TWalk &walk : walks) {
        const QColor around = image.pixelColor(walk.from);
        int edge = 1;
        while (edge < kOut + kIn && image.pixelColor(walk.from + walk.step * edge) == around) {
            ++edge;
        }
        const QColor edgeColour = image.pixelColor(walk.from + walk.step * edge);
        const QColor within = image.pixelColor(walk.from + walk.step * (edge + 1));
        weakest.outside = std::min(weakest.outside, Contrast(edgeColour, around));
        if (insideSides.contains(walk.side)) {
            weakest.inside = std::min(weakest.inside, Contrast(edgeColour, within));
        }
    }
    return weakest;
}

// A text within `rect`: its background is the commonest colour there, its colour the pixel
// that stands out most from that background.
double TextContrast(const QImage &image, const QRect &within)
{
    const QRect rect = within.intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    const QColor back = QColor::fromRgb(background);
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        best = std::max(best, Contrast(QColor::fromRgb(it.key()), back));
    }
    return best;
}

QStyleOptionButton CheckBoxOption(const QCheckBox *box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    option.state |= box->isChecked() ? QStyle::State_On : QStyle::State_Off;
    return option;
}

QRect IndicatorOf(const QCheckBox *box)
{
    const QStyleOptionButton option = CheckBoxOption(box);
    return InWindow(box, box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box));
}

QRect CaptionOf(const QCheckBox *box)
{
    const QStyleOptionButton option = CheckBoxOption(box);
    return InWindow(box, box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box));
}

QRect FocusMarkOf(const QCheckBox *box)
{
    QStyleOptionButton option = CheckBoxOption(box);
    option.state |= QStyle::State_HasFocus;
    return InWindow(box, box->style()->subElementRect(QStyle::SE_CheckBoxFocusRect, &option, box));
}

QRect TitleOf(const QGroupBox *box)
{
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = box->alignment();
    return InWindow(box, box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                      QStyle::SC_GroupBoxLabel, box));
}

constexpr double kEdgeMinimum = 3.0; // WCAG 2.1, 1.4.11
constexpr double kTextMinimum = 4.5; // WCAG 2.1, 1.4.3

} // namespace

class TContrastTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qInfo("platform: %s", qPrintable(QGuiApplication::platformName()));
        QVERIFY(TStyleManager::TrySetStyle(QStringLiteral("Carbon"), false));
        QApplication::setFont(FormFont::Font());
    }

    void init()
    {
        form_ = std::make_unique<TfrmMain>();
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QTRY_VERIFY(form_->edtPassword->hasFocus());
    }

    void cleanup() { form_.reset(); }

    // The controls' edges, each in the state it is seen in; the focus moves as the keyboard
    // moves it, so the focus marks are those a keyboard user follows.
    void edgesStandOut_data()
    {
        QTest::addColumn<int>("tabs");            // Tab presses from the start
        QTest::addColumn<bool>("checked");        // chkNumbers ticked first, with the mouse
        QTest::addColumn<QString>("control");     // the object name
        QTest::addColumn<QString>("insideSides"); // where the edge must stand out inwards too

        // The focus starts in the password field; one Tab gives it to the length field. A box's
        // edge stands against its fill, a field's against its text area, except where the
        // length field's buttons stand; the focus marks of the caption and the button need to
        // stand out from their surroundings.
        const QString all = QStringLiteral("ltrb");
        const QString field = QStringLiteral("ltb");
        QTest::newRow("unchecked box") << 0 << false << "chkSymbols" << all;
        QTest::newRow("unchecked box, third") << 0 << false << "chkUppercaseOnly" << all;
        QTest::newRow("checked box") << 0 << true << "chkNumbers" << all;
        QTest::newRow("password field, focus mark") << 0 << false << "edtPassword" << all;
        QTest::newRow("length field") << 0 << false << "edtCharacterCount" << field;
        QTest::newRow("password field") << 1 << false << "edtPassword" << all;
        QTest::newRow("length field, focus mark") << 1 << false << "edtCharacterCount" << field;
        QTest::newRow("box, focus mark") << 2 << false << "chkNumbers" << all;
        QTest::newRow("box caption, focus mark") << 2 << false << "chkNumbers-caption"
                                                 << "";
        QTest::newRow("button, focus mark") << 5 << false << "btnGeneratePassword"
                                            << "";
    }

    void edgesStandOut()
    {
        QFETCH(int, tabs);
        QFETCH(bool, checked);
        QFETCH(QString, control);
        QFETCH(QString, insideSides);

        if (checked) {
            QTest::mouseClick(form_->chkNumbers, Qt::LeftButton, {},
                              IndicatorOf(form_->chkNumbers).center() -
                                  form_->chkNumbers->mapTo(form_.get(), QPoint(0, 0)));
            QVERIFY(form_->chkNumbers->isChecked());
            form_->edtPassword->setFocus();
        }
        for (int i = 0; i < tabs; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QTest::qWait(50);
        form_->repaint();

        QRect rect;
        if (control == QLatin1String("chkNumbers-caption")) {
            QVERIFY(form_->chkNumbers->hasFocus());
            rect = FocusMarkOf(form_->chkNumbers);
        } else {
            auto *widget = form_->findChild<QWidget *>(control);
            QVERIFY(widget != nullptr);
            auto *box = qobject_cast<QCheckBox *>(widget);
            rect = box != nullptr ? IndicatorOf(box) : InWindow(widget, widget->rect());
        }
        const TEdge edge = EdgeAround(Shown(form_.get()), rect, insideSides);
        if (insideSides.isEmpty()) {
            qInfo("%s: %.2f:1 against its surroundings", QTest::currentDataTag(), edge.outside);
        } else {
            qInfo("%s: %.2f:1 against its surroundings, %.2f:1 against its inside",
                  QTest::currentDataTag(), edge.outside, edge.inside);
        }
        QVERIFY2(edge.outside >= kEdgeMinimum, qPrintable(QString::number(edge.outside)));
        if (!insideSides.isEmpty()) {
            QVERIFY2(edge.inside >= kEdgeMinimum, qPrintable(QString::number(edge.inside)));
        }
    }

    // Every text the window shows, on its own background: the captions, the password (also
    // selected), the length, and the tooltip and message box the window opens. The window has
    // no placeholder text and no disabled control.
    void textsStandOut()
    {
        TfrmMain &form = *form_;
        QTest::mouseClick(form.btnGeneratePassword, Qt::LeftButton);
        QTest::qWait(50);
        const QImage shown = Shown(&form);
        const auto inset = [](const QWidget *widget, int by) {
            return InWindow(widget, widget->rect().adjusted(by, by, -by, -by));
        };
        struct TText {
            const char *name = nullptr;
            QRect rect;
        };
        const std::vector<TText> texts{
            {"RzGroupBox2 title", TitleOf(form.RzGroupBox2)},
            {"RzGroupBox1 title", TitleOf(form.RzGroupBox1)},
            {"RzLabel1", inset(form.RzLabel1, 0)},
            {"RzLabel2", inset(form.RzLabel2, 0)},
            {"RzLabel3", inset(form.RzLabel3, 0)},
            {"RzLabel4", inset(form.RzLabel4, 0)},
            {"RzURLLabel1", inset(form.RzURLLabel1, 0)},
            {"chkNumbers", CaptionOf(form.chkNumbers)},
            {"chkSymbols", CaptionOf(form.chkSymbols)},
            {"chkUppercaseOnly", CaptionOf(form.chkUppercaseOnly)},
            {"btnGeneratePassword", inset(form.btnGeneratePassword, 3)},
            {"btnCopy", inset(form.btnCopy, 3)},
            {"btnExit", inset(form.btnExit, 3)},
            {"edtPassword", inset(form.edtPassword, 3)},
            {"edtCharacterCount", inset(form.edtCharacterCount->findChild<QLineEdit *>(), 1)},
        };
        for (const auto &text : texts) {
            const double contrast = TextContrast(shown, text.rect);
            qInfo("text %s: %.2f:1", text.name, contrast);
            QVERIFY2(contrast >= kTextMinimum, text.name);
        }

        // Selected, the password is drawn on the selection's colour: measured within the
        // selection, left of the text's end.
        form.edtPassword->selectAll();
        QTest::qWait(50);
        const int textWidth =
            form.edtPassword->fontMetrics().horizontalAdvance(form.edtPassword->text());
        const QRect selected = InWindow(
            form.edtPassword, QRect(6, 4, textWidth * 3 / 4, form.edtPassword->height() - 8));
        const double selectedContrast = TextContrast(Shown(&form), selected);
        qInfo("text edtPassword, selected: %.2f:1", selectedContrast);
        QVERIFY(selectedContrast >= kTextMinimum);
        form.edtPassword->deselect();

        QToolTip::showText(form.edtPassword->mapToGlobal(QPoint(5, 5)), form.edtPassword->toolTip(),
                           form.edtPassword);
        QWidget *tip = nullptr;
        QTRY_VERIFY((tip = VisibleToolTip()) != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(tip));
        QTest::qWait(50);
        const double tipContrast = TextContrast(Shown(tip), InWindow(tip, tip->rect()));
        QToolTip::hideText();
        qInfo("text tooltip: %.2f:1", tipContrast);
        QVERIFY(tipContrast >= kTextMinimum);

        TMessageBoxAnswerer answerer;
        double boxText = 0;
        double boxButton = 0;
        answerer.whileOpen = [&](QMessageBox *box) {
            if (!QTest::qWaitForWindowExposed(box)) {
                return;
            }
            QTest::qWait(50);
            const QImage boxShown = Shown(box);
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            if (label != nullptr) {
                boxText = TextContrast(boxShown, InWindow(label, label->rect()));
            }
            QAbstractButton *ok = box->buttons().value(0);
            if (ok != nullptr) {
                boxButton = TextContrast(boxShown, InWindow(ok, ok->rect().adjusted(3, 3, -3, -3)));
            }
        };
        QTest::mouseClick(form.btnCopy, Qt::LeftButton);
        QCOMPARE(answerer.seen.size(), 1);
        qInfo("text message box: %.2f:1, its button %.2f:1", boxText, boxButton);
        QVERIFY(boxText >= kTextMinimum);
        QVERIFY(boxButton >= kTextMinimum);
    }

private:
    static QWidget *VisibleToolTip()
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->windowType() == Qt::ToolTip && window->isVisible()) {
                return window;
            }
        }
        return nullptr;
    }

    std::unique_ptr<TfrmMain> form_;
};

QTEST_MAIN(TContrastTest)
#include "ContrastTest.moc"
