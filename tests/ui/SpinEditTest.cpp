// The length field driven as a user drives it: typed keys, focus leaving by every route, the
// step keys, the wheel and the spin buttons, and pastes.

#include "SpinEditHarness.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <limits>
#include <memory>

namespace {

// Sends one keystroke that carries text but no key code of its own, as keyboards for other
// scripts and input tools produce.
void TypeCharacter(QWidget *widget, QChar c)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
}

// Types keys into widget. Plain characters are typed as they stand; a name in braces is a key:
// {H} Home, {E} End, {L} Left, {R} Right, {B} Backspace, {D} Delete, {A} Ctrl+A, {SL}/{SR}
// Shift+Left/Right, {K5}/{K-} keypad keys, {#0663} the character with that hexadecimal code.
void Type(QWidget *widget, const QString &keys)
{
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys[i] != u'{') {
            QTest::keyClick(widget, keys[i].toLatin1());
            continue;
        }
        const qsizetype close = keys.indexOf(u'}', i);
        QVERIFY2(close > i, "unclosed key name");
        const QString name = keys.mid(i + 1, close - i - 1);
        i = close;
        if (name.startsWith(u'#')) {
            TypeCharacter(widget, QChar(name.mid(1).toUShort(nullptr, 16)));
        } else if (name.startsWith(u'K')) {
            QTest::keyClick(widget, name[1].toLatin1(), Qt::KeypadModifier);
        } else if (name == u"H") {
            QTest::keyClick(widget, Qt::Key_Home);
        } else if (name == u"E") {
            QTest::keyClick(widget, Qt::Key_End);
        } else if (name == u"L") {
            QTest::keyClick(widget, Qt::Key_Left);
        } else if (name == u"R") {
            QTest::keyClick(widget, Qt::Key_Right);
        } else if (name == u"SL") {
            QTest::keyClick(widget, Qt::Key_Left, Qt::ShiftModifier);
        } else if (name == u"SR") {
            QTest::keyClick(widget, Qt::Key_Right, Qt::ShiftModifier);
        } else if (name == u"B") {
            QTest::keyClick(widget, Qt::Key_Backspace);
        } else if (name == u"D") {
            QTest::keyClick(widget, Qt::Key_Delete);
        } else if (name == u"A") {
            QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown key name {%1}").arg(name)));
        }
    }
}

enum class Leave { Tab, Backtab, ClickButton, FocusInCode, Enter, Commit };
enum class Step {
    Up,
    Down,
    PageUp,
    PageDown,
    CtrlUp,
    WheelUp,
    WheelDown,
    HalfWheelUp,
    CtrlWheelUp,
    CtrlWheelDown,
    ButtonUp,
    ButtonDown,
    CtrlButtonUp
};

const QString kHuge = QStringLiteral("99999999999999999999");

} // namespace

Q_DECLARE_METATYPE(Leave)
Q_DECLARE_METATYPE(Step)

class SpinEditTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TSpinEditHarness> m_harness;
    TSpinEdit *m_spin = nullptr;

    // Empties the field (it has the focus) and types keys into it.
    void Retype(const QString &keys)
    {
        QCOMPARE(QApplication::focusWidget(), m_spin);
        Type(m_spin, QStringLiteral("{A}{B}") + keys);
    }

    void LeaveByTab()
    {
        QTest::keyClick(m_spin, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_harness->After());
    }

private slots:
    void init()
    {
        m_harness = std::make_unique<TSpinEditHarness>();
        QVERIFY(m_harness->Show());
        m_spin = m_harness->Spin();
    }

    void cleanup() { m_harness.reset(); }

    void typing_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown"); // the text while the field still has the focus
        QTest::addColumn<int>("committed"); // the value once the focus has left

        QTest::newRow("in range") << "16"
                                  << "16" << 16;
        QTest::newRow("below the range, not clamped while typing") << "3"
                                                                   << "3" << 6;
        QTest::newRow("above the range, not clamped while typing") << "75"
                                                                   << "75" << 60;
        QTest::newRow("lowest") << "6"
                                << "6" << 6;
        QTest::newRow("highest") << "60"
                                 << "60" << 60;
        QTest::newRow("empty") << ""
                               << "" << 6;
        QTest::newRow("zero") << "0"
                              << "0" << 6;
        QTest::newRow("leading zeros") << "007"
                                       << "007" << 7;
        QTest::newRow("leading zeros above") << "0061"
                                             << "0061" << 60;
        QTest::newRow("letters refused") << "1a2Z"
                                         << "12" << 12;
        QTest::newRow("period refused") << "4.5"
                                        << "45" << 45;
        QTest::newRow("space and comma refused") << " 2,4 "
                                                 << "24" << 24;
        QTest::newRow("exponent refused") << "1e3"
                                          << "13" << 13;
        QTest::newRow("other scripts' digits refused") << "1{#0663}{#FF15}"
                                                       << "1" << 6;
        QTest::newRow("keypad") << "{K2}{K5}"
                                << "25" << 25;
        QTest::newRow("plus") << "+7"
                              << "+7" << 7;
        QTest::newRow("plus and zeros") << "+07"
                                        << "+07" << 7;
        QTest::newRow("keypad minus") << "{K-}{K9}"
                                      << "-9" << 6;
        QTest::newRow("negative") << "-5"
                                  << "-5" << 6;
        QTest::newRow("plus alone") << "+"
                                    << "+" << 6;
        QTest::newRow("minus alone") << "-"
                                     << "-" << 6;
        QTest::newRow("minus zero") << "-0"
                                    << "-0" << 6;
        QTest::newRow("second sign refused") << "--5"
                                             << "-5" << 6;
        QTest::newRow("other second sign refused") << "+-15"
                                                   << "+15" << 15;
        QTest::newRow("sign after digits refused") << "15-"
                                                   << "15" << 15;
        QTest::newRow("sign inside refused") << "15{L}-"
                                             << "15" << 15;
        QTest::newRow("sign at the start while there is none") << "25{H}-"
                                                               << "-25" << 6;
        QTest::newRow("sign at the start beside one refused") << "-25{H}+"
                                                              << "-25" << 6;
        QTest::newRow("sign replacing the whole text") << "-25{A}+3"
                                                       << "+3" << 6;
        QTest::newRow("sign replacing the sign alone refused") << "+25{H}{SR}-"
                                                               << "+25" << 25;
        QTest::newRow("sign replacing a first digit") << "25{H}{SR}-"
                                                      << "-5" << 6;
        QTest::newRow("digit before the sign refused") << "+45{H}3"
                                                       << "+45" << 45;
        QTest::newRow("huge") << kHuge << kHuge << 60;
        QTest::newRow("huge negative") << "-" + kHuge << "-" + kHuge << 6;
        QTest::newRow("backspace") << "123{B}"
                                   << "12" << 12;
        QTest::newRow("delete") << "123{L}{L}{D}"
                                << "13" << 13;
        QTest::newRow("sign deleted") << "-45{H}{D}"
                                      << "45" << 45;
        QTest::newRow("all deleted") << "12{A}{B}"
                                     << "" << 6;
    }

    void typing()
    {
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(int, committed);

        Retype(keys);
        QCOMPARE(m_spin->text(), shown);

        LeaveByTab();
        QCOMPARE(m_spin->text(), QString::number(committed));
        QCOMPARE(m_spin->value(), committed);
    }

    void leaving_data()
    {
        QTest::addColumn<Leave>("route");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("committed");

        const struct {
            const char *name;
            Leave route;
        } routes[] = {
            {"Tab", Leave::Tab},
            {"Backtab", Leave::Backtab},
            {"click on a button", Leave::ClickButton},
            {"focus moved in code", Leave::FocusInCode},
            {"Enter", Leave::Enter},
            {"Commit()", Leave::Commit},
        };
        for (const auto &r : routes) {
            QTest::addRow("%s, 3", r.name) << r.route << "3" << 6;
            QTest::addRow("%s, 75", r.name) << r.route << "75" << 60;
            QTest::addRow("%s, +", r.name) << r.route << "+" << 6;
        }
    }

    void leaving()
    {
        QFETCH(Leave, route);
        QFETCH(QString, keys);
        QFETCH(int, committed);

        Retype(keys);
        switch (route) {
        case Leave::Tab:
            LeaveByTab();
            break;
        case Leave::Backtab:
            QTest::keyClick(m_spin, Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget(), m_harness->Before());
            break;
        case Leave::ClickButton:
            QTest::mouseClick(m_harness->After(), Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), m_harness->After());
            break;
        case Leave::FocusInCode:
            m_harness->Before()->setFocus(Qt::OtherFocusReason);
            QCOMPARE(QApplication::focusWidget(), m_harness->Before());
            break;
        case Leave::Enter:
            QTest::keyClick(m_spin, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), m_spin);
            break;
        case Leave::Commit:
            m_spin->Commit();
            break;
        }
        QCOMPARE(m_spin->text(), QString::number(committed));
        QCOMPARE(m_spin->value(), committed);
    }

    void steps_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<Step>("step");
        QTest::addColumn<int>("times");
        QTest::addColumn<int>("expected");

        QTest::newRow("Up") << "12" << Step::Up << 1 << 13;
        QTest::newRow("Down") << "12" << Step::Down << 1 << 11;
        QTest::newRow("Page Up") << "12" << Step::PageUp << 1 << 22;
        QTest::newRow("Page Down") << "32" << Step::PageDown << 1 << 22;
        QTest::newRow("Ctrl+Up is still one") << "12" << Step::CtrlUp << 1 << 13;
        QTest::newRow("Up stops at the top") << "58" << Step::Up << 3 << 60;
        QTest::newRow("Up at the top with a sign") << "+60" << Step::Up << 1 << 60;
        QTest::newRow("Down stops at the bottom") << "8" << Step::Down << 3 << 6;
        QTest::newRow("Page Up stops at the top") << "55" << Step::PageUp << 1 << 60;
        QTest::newRow("Page Down stops at the bottom") << "12" << Step::PageDown << 1 << 6;
        QTest::newRow("wheel up") << "12" << Step::WheelUp << 2 << 14;
        QTest::newRow("wheel down") << "12" << Step::WheelDown << 1 << 11;
        QTest::newRow("half a notch does nothing") << "12" << Step::HalfWheelUp << 1 << 12;
        QTest::newRow("two half notches make one") << "12" << Step::HalfWheelUp << 2 << 13;
        QTest::newRow("Ctrl+wheel up") << "12" << Step::CtrlWheelUp << 1 << 22;
        QTest::newRow("Ctrl+wheel down") << "32" << Step::CtrlWheelDown << 1 << 22;
        QTest::newRow("wheel stops at the top") << "60" << Step::WheelUp << 1 << 60;
        QTest::newRow("Ctrl+wheel stops at the top") << "58" << Step::CtrlWheelUp << 1 << 60;
        QTest::newRow("Ctrl+wheel stops at the bottom") << "9" << Step::CtrlWheelDown << 1 << 6;
        QTest::newRow("up button") << "12" << Step::ButtonUp << 1 << 13;
        QTest::newRow("down button") << "12" << Step::ButtonDown << 1 << 11;
        QTest::newRow("Ctrl+up button is still one") << "12" << Step::CtrlButtonUp << 1 << 13;
        QTest::newRow("up button stops at the top") << "59" << Step::ButtonUp << 2 << 60;
        QTest::newRow("down button stops at the bottom") << "7" << Step::ButtonDown << 2 << 6;
        // A step starts from the typed number, unclamped, and the result is clamped.
        QTest::newRow("Down from above the range") << "75" << Step::Down << 1 << 60;
        QTest::newRow("Up from above the range") << "75" << Step::Up << 1 << 60;
        QTest::newRow("Up from below the range") << "3" << Step::Up << 1 << 6;
        QTest::newRow("Page Up from below the range") << "3" << Step::PageUp << 1 << 13;
        QTest::newRow("Page Down from above the range") << "65" << Step::PageDown << 1 << 55;
        QTest::newRow("wheel down from huge") << kHuge << Step::WheelDown << 1 << 60;
        QTest::newRow("Up from huge negative") << "-" + kHuge << Step::Up << 1 << 6;
        QTest::newRow("Up from signed zeros") << "+07" << Step::Up << 1 << 8;
        QTest::newRow("Up from empty") << "" << Step::Up << 1 << 7;
        QTest::newRow("Down from a sign alone") << "-" << Step::Down << 1 << 6;
    }

    void steps()
    {
        QFETCH(QString, keys);
        QFETCH(Step, step);
        QFETCH(int, times);
        QFETCH(int, expected);

        Retype(keys);
        for (int i = 0; i < times; ++i) {
            switch (step) {
            case Step::Up:
                QTest::keyClick(m_spin, Qt::Key_Up);
                break;
            case Step::Down:
                QTest::keyClick(m_spin, Qt::Key_Down);
                break;
            case Step::PageUp:
                QTest::keyClick(m_spin, Qt::Key_PageUp);
                break;
            case Step::PageDown:
                QTest::keyClick(m_spin, Qt::Key_PageDown);
                break;
            case Step::CtrlUp:
                QTest::keyClick(m_spin, Qt::Key_Up, Qt::ControlModifier);
                break;
            case Step::WheelUp:
                m_harness->Wheel(120);
                break;
            case Step::WheelDown:
                m_harness->Wheel(-120);
                break;
            case Step::HalfWheelUp:
                m_harness->Wheel(60);
                break;
            case Step::CtrlWheelUp:
                m_harness->Wheel(120, Qt::ControlModifier);
                break;
            case Step::CtrlWheelDown:
                m_harness->Wheel(-120, Qt::ControlModifier);
                break;
            case Step::ButtonUp:
                m_harness->ClickButton(true);
                break;
            case Step::ButtonDown:
                m_harness->ClickButton(false);
                break;
            case Step::CtrlButtonUp:
                m_harness->ClickButton(true, Qt::ControlModifier);
                break;
            }
        }
        QCOMPARE(m_spin->text(), QString::number(expected));
        QCOMPARE(m_spin->value(), expected);

        LeaveByTab();
        QCOMPARE(m_spin->text(), QString::number(expected));
    }

    void readValue_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("read");
        QTest::addColumn<QString>("shownAfter");

        constexpr int kMax = std::numeric_limits<int>::max();
        constexpr int kMin = std::numeric_limits<int>::min();
        QTest::newRow("empty is reset first") << "" << 6 << "6";
        QTest::newRow("plus alone") << "+" << 6 << "+";
        QTest::newRow("minus alone") << "-" << 6 << "-";
        QTest::newRow("not clamped above") << "75" << 75 << "75";
        QTest::newRow("not clamped below") << "3" << 3 << "3";
        QTest::newRow("zero") << "0" << 0 << "0";
        QTest::newRow("negative") << "-5" << -5 << "-5";
        QTest::newRow("signed zeros") << "+07" << 7 << "+07";
        QTest::newRow("largest int") << "2147483647" << kMax << "2147483647";
        QTest::newRow("just beyond") << "2147483648" << kMax << "2147483648";
        QTest::newRow("huge saturates") << kHuge << kMax << kHuge;
        QTest::newRow("smallest int") << "-2147483648" << kMin << "-2147483648";
        QTest::newRow("just below") << "-2147483649" << kMin << "-2147483649";
        QTest::newRow("huge negative saturates") << "-" + kHuge << kMin << "-" + kHuge;
    }

    void readValue()
    {
        QFETCH(QString, keys);
        QFETCH(int, read);
        QFETCH(QString, shownAfter);

        Retype(keys);
        QCOMPARE(m_spin->ReadValue(), read);
        QCOMPARE(m_spin->text(), shownAfter);
    }

    void paste_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("committed");

        // A paste is taken whole or refused whole.
        QTest::newRow("digits into empty") << ""
                                           << "42"
                                           << "42" << 42;
        QTest::newRow("digits at the cursor") << "1"
                                              << "5"
                                              << "15" << 15;
        QTest::newRow("replacing the selection") << "12{A}"
                                                 << "34"
                                                 << "34" << 34;
        QTest::newRow("signed into empty") << ""
                                           << "-7"
                                           << "-7" << 6;
        QTest::newRow("signed replacing all") << "12{A}"
                                              << "+30"
                                              << "+30" << 30;
        QTest::newRow("sign after digits refused") << "15"
                                                   << "-3"
                                                   << "15" << 15;
        QTest::newRow("second sign refused") << "-"
                                             << "-5"
                                             << "-" << 6;
        QTest::newRow("digit before the sign refused") << "+45{H}"
                                                       << "3"
                                                       << "+45" << 45;
        QTest::newRow("letters refused whole") << "1"
                                               << "4a2"
                                               << "1" << 6;
        QTest::newRow("decimal refused whole") << ""
                                               << "4.5"
                                               << "" << 6;
        QTest::newRow("surrounding spaces refused whole") << ""
                                                          << " 42 "
                                                          << "" << 6;
        QTest::newRow("line break refused whole") << ""
                                                  << "42\n"
                                                  << "" << 6;
        QTest::newRow("other scripts' digits refused") << ""
                                                       << "\u0664\u0662"
                                                       << "" << 6;
        QTest::newRow("full-width digits refused") << ""
                                                   << "\uFF14\uFF12"
                                                   << "" << 6;
        QTest::newRow("emoji refused") << "2"
                                       << "\U0001F600"
                                       << "2" << 6;
        QTest::newRow("huge") << "" << kHuge << kHuge << 60;
        // The field holds at most 32767 characters, as common edit controls do; a paste that
        // would go beyond is refused whole rather than cut short.
        QTest::newRow("longest that fits")
            << "" << QString(32767, u'9') << QString(32767, u'9') << 60;
        QTest::newRow("one too long refused whole") << "" << QString(32768, u'9') << "" << 6;
        QTest::newRow("too long with the text refused whole")
            << "13" << QString(32766, u'9') << "13" << 13;
        QTest::newRow("very long with a letter refused")
            << "13" << QString(40000, u'9') + u'x' << "13" << 13;
    }

    void paste()
    {
        QFETCH(QString, keys);
        QFETCH(QString, clipboard);
        QFETCH(QString, shown);
        QFETCH(int, committed);

        Retype(keys);
        QGuiApplication::clipboard()->setText(clipboard);
        QTest::keyClick(m_spin, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_spin->text(), shown);

        LeaveByTab();
        QCOMPARE(m_spin->text(), QString::number(committed));
        QCOMPARE(m_spin->value(), committed);
    }

    void pasteWithShiftInsert()
    {
        Retype(QStringLiteral("1"));
        QGuiApplication::clipboard()->setText(QStringLiteral("9"));
        QTest::keyClick(m_spin, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(m_spin->text(), QStringLiteral("19"));
        QGuiApplication::clipboard()->setText(QStringLiteral("x"));
        QTest::keyClick(m_spin, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(m_spin->text(), QStringLiteral("19"));
    }

    // The context menu takes the focus for a moment; that is not leaving the field, so the
    // typed entry stays as it is and the menu's Paste lands in it, filtered like any paste.
    void pasteFromContextMenu_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("committed");

        QTest::newRow("digit") << "5"
                               << "35" << 35;
        QTest::newRow("letter refused") << "x"
                                        << "3" << 6;
    }

    void pasteFromContextMenu()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, shown);
        QFETCH(int, committed);

        Retype(QStringLiteral("3"));
        QGuiApplication::clipboard()->setText(clipboard);

        bool chosen = false;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, &answer, [&answer, &chosen] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                return;
            }
            answer.stop();
            for (QAction *action : menu->actions()) {
                // The line edit's own menu, untranslated here: "&Paste" and its shortcut.
                if (action->text().remove(u'&').startsWith(u"Paste")) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    chosen = true;
                    return;
                }
            }
            menu->close();
        });
        answer.start();
        const QPoint at = m_spin->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, m_spin->mapToGlobal(at));
        QApplication::sendEvent(m_spin, &event);
        QVERIFY2(chosen, "the context menu had no Paste");

        QCOMPARE(QApplication::focusWidget(), m_spin);
        QCOMPARE(m_spin->text(), shown);
        LeaveByTab();
        QCOMPARE(m_spin->text(), QString::number(committed));
    }
};

QTEST_MAIN(SpinEditTest)
#include "SpinEditTest.moc"
