// SPDX-License-Identifier: MIT
// The window's captions with the fonts a machine may have: run with a font configuration of its
// own (FONTCONFIG_FILE), the test renders the form in the Carbon style and checks that no
// caption's text crosses another control or runs out of its group box, and that none is cut off.
// QUORVANE_EXPECTED_FONT names the family the configuration leaves, so a configuration that did
// not take fails instead of passing on the machine's own fonts.

#include "FormMain.h"
#include "StyleManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTest>

#include <vector>

namespace {

struct TCaption {
    QWidget *Owner;
    QString Text;
    QRect Rect; // the text's rectangle in the window's coordinates, as drawn, before clipping
};

QRect TextRect(const QWidget *owner, const QRect &area, Qt::Alignment alignment,
               const QString &text)
{
    const QFontMetrics metrics(owner->font());
    const QSize size(metrics.horizontalAdvance(text), metrics.height());
    const QRect local = QStyle::alignedRect(owner->layoutDirection(), alignment, size, area);
    return {owner->mapTo(owner->window(), local.topLeft()), local.size()};
}

// Every caption of the window: labels, check boxes, group box titles and buttons.
std::vector<TCaption> Captions(QWidget *window)
{
    std::vector<TCaption> captions;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->text().isEmpty()) {
            captions.push_back({label, label->text(),
                                TextRect(label, label->contentsRect(),
                                         label->alignment() | Qt::AlignVCenter, label->text())});
        }
    }
    for (QCheckBox *box : window->findChildren<QCheckBox *>()) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect contents =
            box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        captions.push_back(
            {box, box->text(),
             TextRect(box, contents, Qt::AlignLeft | Qt::AlignVCenter, box->text())});
    }
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        captions.push_back(
            {button, button->text(), TextRect(button, contents, Qt::AlignCenter, button->text())});
    }
    for (QGroupBox *group : window->findChildren<QGroupBox *>()) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.textAlignment = group->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.lineWidth = 1;
        const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                           QStyle::SC_GroupBoxLabel, group);
        captions.push_back(
            {group, group->title(),
             TextRect(group, label, Qt::AlignLeft | Qt::AlignVCenter, group->title())});
    }
    return captions;
}

QRect InWindow(const QWidget *widget)
{
    return {widget->parentWidget()->mapTo(widget->window(), widget->pos()), widget->size()};
}

} // namespace

class TFormLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(TStyleManager::TrySetStyle(QStringLiteral("Carbon"), false)); }

    void theFontConfigurationTook()
    {
        const QString expected = qEnvironmentVariable("QUORVANE_EXPECTED_FONT");
        QVERIFY2(!expected.isEmpty(), "QUORVANE_EXPECTED_FONT is not set");
        TfrmMain frmMain;
        QCOMPARE(QFontInfo(frmMain.chkSymbols->font()).family(), expected);
    }

    void noCaptionCrossesAnotherControl()
    {
        TfrmMain frmMain;
        frmMain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frmMain));

        const std::vector<TCaption> captions = Captions(&frmMain);
        // Three labels, two footer lines, three check boxes, three buttons, two group boxes.
        QCOMPARE(captions.size(), std::size_t{13});
        QWidgetList controls;
        for (QWidget *child : frmMain.findChildren<QWidget *>()) {
            // The spin box's line edit and buttons are parts of it, not controls of their own.
            if (child->parentWidget() == &frmMain ||
                qobject_cast<QGroupBox *>(child->parentWidget()) != nullptr) {
                controls.append(child);
            }
        }

        // Every fault at once, so that one run shows all a font does to the form.
        QStringList faults;
        for (const TCaption &caption : captions) {
            const QString name = caption.Owner->objectName();
            // Not cut off at either end: the text's width is inside its own control. (The form
            // gives the link a line a little lower than its font, by design.)
            const QRect owner = InWindow(caption.Owner);
            if (caption.Rect.left() < owner.left() || caption.Rect.right() > owner.right()) {
                faults << name +
                              QStringLiteral(": the caption \"%1\" is cut off").arg(caption.Text);
            }
            // Inside its group box's frame.
            if (auto *group = qobject_cast<QGroupBox *>(caption.Owner->parentWidget())) {
                const QRect inside = InWindow(group).adjusted(2, 2, -2, -2);
                if (!inside.contains(caption.Rect)) {
                    faults << name + QStringLiteral(": the caption \"%1\" runs into the edge of %2")
                                         .arg(caption.Text, group->objectName());
                }
            }
            for (QWidget *other : controls) {
                if (other == caption.Owner || other->isAncestorOf(caption.Owner)) {
                    continue;
                }
                // A label is as wide as its text, wherever its own rectangle ends.
                QRect occupied = InWindow(other);
                if (qobject_cast<QLabel *>(other) != nullptr) {
                    for (const TCaption &text : captions) {
                        if (text.Owner == other) {
                            occupied = text.Rect;
                        }
                    }
                }
                // Touching counts: a caption needs a pixel of room at either end.
                if (occupied.intersects(caption.Rect.adjusted(-1, 0, 1, 0))) {
                    faults << name + QStringLiteral(": the caption \"%1\" crosses %2")
                                         .arg(caption.Text, other->objectName());
                }
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TFormLayoutTest)
#include "FormLayoutTest.moc"
