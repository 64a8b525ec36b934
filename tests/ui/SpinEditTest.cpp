// SPDX-License-Identifier: MIT
// The length field driven as a user drives it: typed keys, focus leaving by every route, the
// step keys, the wheel and the spin buttons, and pastes.

#include "SpinEditHarness.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <array>
#include <limits>
#include <memory>

namespace {

struct NamedKey {
    const char16_t *name = nullptr;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
};

// The keys that the tables below name in braces.
const auto kNamedKeys = std::to_array<NamedKey>({
    {u"H", Qt::Key_Home, Qt::NoModifier},
    {u"E", Qt::Key_End, Qt::NoModifier},
    {u"L", Qt::Key_Left, Qt::NoModifier},
    {u"R", Qt::Key_Right, Qt::NoModifier},
    {u"SR", Qt::Key_Right, Qt::ShiftModifier},
    {u"B", Qt::Key_Backspace, Qt::NoModifier},
    {u"D", Qt::Key_Delete, Qt::NoModifier},
    {u"A", Qt::Key_A, Qt::ControlModifier},
    {u"W", Qt::Key_Backspace, Qt::ControlModifier},
    {u"Z", Qt::Key_Z, Qt::ControlModifier},
    {u"Y", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
    {u"Up", Qt::Key_Up, Qt::NoModifier},
    {u"Down", Qt::Key_Down, Qt::NoModifier},
    {u"PgUp", Qt::Key_PageUp, Qt::NoModifier},
    {u"PgDn", Qt::Key_PageDown, Qt::NoModifier},
    {u"CtrlUp", Qt::Key_Up, Qt::ControlModifier},
});

// Sends one keystroke that carries text but no key code of its own, as keyboards for other
// scripts and input tools produce.
void TypeCharacter(QWidget *widget, QChar c)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
}

const char *const kHuge = "99999999999999999999";
constexpr int kIntMax = std::numeric_limits<int>::max();

// Chooses the entry of the open context menu whose text starts with entry, with the keyboard as a
// user would; closes the menu if it has no such entry. Returns whether it chose one.
bool ChooseFromOpenMenu(QStringView entry)
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (menu == nullptr) {
        return false;
    }
    for (QAction *action : menu->actions()) {
        // The editor's own menu, untranslated here: "&Paste" and its shortcut.
        if (action->text().remove(u'&').startsWith(entry)) {
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
            return true;
        }
    }
    menu->close();
    return false;
}

} // namespace

class SpinEditTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TSpinEditHarness> harness_;
    TSpinEdit *spin_ = nullptr;

    // Types into the field. Plain characters are typed as they stand; a name in braces is one of
    // the keys above, or {K5}/{K-} on the keypad, {#0663} the character with that code,
    // {Wheel:120}/{CtrlWheel:-120} a wheel turn, {BtnUp}/{BtnDown}/{CtrlBtnUp} a spin button.
    void Type(const QString &keys)
    {
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (keys[i] != u'{') {
                QTest::keyClick(spin_, keys[i].toLatin1());
                continue;
            }
            const qsizetype close = keys.indexOf(u'}', i);
            QVERIFY2(close > i, "unclosed key name");
            const QString name = keys.mid(i + 1, close - i - 1);
            i = close;
            TypeNamed(name);
        }
    }

    void TypeNamed(const QString &name)
    {
        for (const NamedKey &k : kNamedKeys) {
            if (name == k.name) {
                QTest::keyClick(spin_, k.key, k.modifiers);
                return;
            }
        }
        const QString argument = name.section(u':', 1);
        if (name.startsWith(u'#')) {
            TypeCharacter(spin_, QChar(name.mid(1).toUShort(nullptr, 16)));
        } else if (name.startsWith(u'K')) {
            QTest::keyClick(spin_, name[1].toLatin1(), Qt::KeypadModifier);
        } else if (name.startsWith(u"Wheel:")) {
            harness_->Wheel(argument.toInt());
        } else if (name.startsWith(u"CtrlWheel:")) {
            harness_->Wheel(argument.toInt(), Qt::ControlModifier);
        } else if (name == u"BtnUp" || name == u"BtnDown") {
            harness_->ClickButton(name == u"BtnUp");
        } else if (name == u"CtrlBtnUp") {
            harness_->ClickButton(true, Qt::ControlModifier);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown key name {%1}").arg(name)));
        }
    }

    // Empties the field (it has the focus) and types keys into it.
    void Retype(const QString &keys)
    {
        QCOMPARE(QApplication::focusWidget(), spin_);
        Type(QStringLiteral("{A}{B}") + keys);
    }

    void LeaveByTab()
    {
        QTest::keyClick(spin_, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), harness_->After());
    }

private slots:
    void init()
    {
        harness_ = std::make_unique<TSpinEditHarness>();
        QVERIFY(harness_->Show());
        spin_ = harness_->Spin();
    }

    void cleanup() { harness_.reset(); }

    void typing_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown"); // the text while the field still has the focus
        QTest::addColumn<int>("committed"); // the value once the focus has left

        struct Row {
            const char *name;
            QString keys;
            QString shown;
            int committed;
        };
        const auto rows = std::to_array<Row>({
            {"in range", "16", "16", 16},
            {"below the range, not clamped while typing", "3", "3", 6},
            {"above the range, not clamped while typing", "75", "75", 60},
            {"lowest", "6", "6", 6},
            {"highest", "60", "60", 60},
            {"empty", "", "", 6},
            {"zero", "0", "0", 6},
            {"leading zeros", "007", "007", 7},
            {"leading zeros above", "0061", "0061", 60},
            {"letters refused", "1a2Z", "12", 12},
            {"period refused", "4.5", "45", 45},
            {"space and comma refused", " 2,4 ", "24", 24},
            {"exponent refused", "1e3", "13", 13},
            {"other scripts' digits refused", "1{#0663}{#FF15}", "1", 6},
            {"keypad", "{K2}{K5}", "25", 25},
            {"plus", "+7", "+7", 7},
            {"plus and zeros", "+07", "+07", 7},
            {"keypad minus", "{K-}{K9}", "-9", 6},
            {"negative", "-5", "-5", 6},
            {"plus alone", "+", "+", 6},
            {"minus alone", "-", "-", 6},
            {"minus zero", "-0", "-0", 6},
            {"second sign refused", "--5", "-5", 6},
            {"other second sign refused", "+-15", "+15", 15},
            {"sign after digits refused", "15-", "15", 15},
            {"sign inside refused", "15{L}-", "15", 15},
            {"sign at the start while there is none", "25{H}-", "-25", 6},
            {"sign at the start beside one refused", "-25{H}+", "-25", 6},
            {"sign replacing the whole text", "-25{A}+3", "+3", 6},
            {"sign replacing the sign alone refused", "+25{H}{SR}-", "+25", 25},
            {"sign replacing a first digit", "25{H}{SR}-", "-5", 6},
            {"digit before the sign refused", "+45{H}3", "+45", 45},
            {"huge", kHuge, kHuge, 60},
            {"huge negative", QStringLiteral("-") + kHuge, QStringLiteral("-") + kHuge, 6},
            {"backspace", "123{B}", "12", 12},
            {"delete", "123{L}{L}{D}", "13", 13},
            {"sign deleted", "-45{H}{D}", "45", 45},
            {"all deleted", "12{A}{B}", "", 6},
            {"undo", "12{W}3{Z}", "12", 12},
            // Qt's editor comes out of this redo with a broken selection that ate the next digit.
            {"typing after undo and redo", "60{Down}3{W}0{Z}{Y}7", "07", 7},
        });
        for (const auto &r : rows) {
            QTest::newRow(r.name) << r.keys << r.shown << r.committed;
        }
    }

    void typing()
    {
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(int, committed);

        Retype(keys);
        QCOMPARE(spin_->text(), shown);

        LeaveByTab();
        QCOMPARE(spin_->text(), QString::number(committed));
        QCOMPARE(spin_->value(), committed);
    }

    void leaving_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("committed");

        for (const char *route :
             {"Tab", "Backtab", "click on a button", "focus moved in code", "Enter", "Commit()"}) {
            const QByteArray name(route);
            QTest::newRow(name + ", 3") << route << "3" << 6;
            QTest::newRow(name + ", 75") << route << "75" << 60;
            QTest::newRow(name + ", +") << route << "+" << 6;
        }
    }

    void leaving()
    {
        QFETCH(QString, route);
        QFETCH(QString, keys);
        QFETCH(int, committed);

        Retype(keys);
        QWidget *focus = spin_;
        if (route == u"Tab") {
            QTest::keyClick(spin_, Qt::Key_Tab);
            focus = harness_->After();
        } else if (route == u"Backtab") {
            QTest::keyClick(spin_, Qt::Key_Backtab);
            focus = harness_->Before();
        } else if (route == u"click on a button") {
            QTest::mouseClick(harness_->After(), Qt::LeftButton);
            focus = harness_->After();
        } else if (route == u"focus moved in code") {
            harness_->Before()->setFocus(Qt::OtherFocusReason);
            focus = harness_->Before();
        } else if (route == u"Enter") {
            QTest::keyClick(spin_, Qt::Key_Return);
        } else {
            spin_->Commit();
        }
        QCOMPARE(QApplication::focusWidget(), focus);
        QCOMPARE(spin_->text(), QString::number(committed));
        QCOMPARE(spin_->value(), committed);
    }

    void steps_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("expected");

        struct Row {
            const char *name;
            QString keys;
            QString steps;
            int expected;
        };
        const auto rows = std::to_array<Row>({
            {"Up", "12", "{Up}", 13},
            {"Down", "12", "{Down}", 11},
            {"Page Up", "12", "{PgUp}", 22},
            {"Page Down", "32", "{PgDn}", 22},
            {"Ctrl+Up is still one", "12", "{CtrlUp}", 13},
            {"Up stops at the top", "58", "{Up}{Up}{Up}", 60},
            {"Up at the top with a sign", "+60", "{Up}", 60},
            {"Down stops at the bottom", "8", "{Down}{Down}{Down}", 6},
            {"Page Up stops at the top", "55", "{PgUp}", 60},
            {"Page Down stops at the bottom", "12", "{PgDn}", 6},
            {"wheel up", "12", "{Wheel:120}{Wheel:120}", 14},
            {"wheel down", "12", "{Wheel:-120}", 11},
            {"two notches at once", "12", "{Wheel:240}", 14},
            {"half a notch does nothing", "12", "{Wheel:60}", 12},
            {"two half notches make one", "12", "{Wheel:60}{Wheel:60}", 13},
            {"Ctrl+wheel up", "12", "{CtrlWheel:120}", 22},
            {"Ctrl+wheel down", "32", "{CtrlWheel:-120}", 22},
            {"wheel stops at the top", "60", "{Wheel:120}", 60},
            {"Ctrl+wheel stops at the top", "58", "{CtrlWheel:120}", 60},
            {"Ctrl+wheel stops at the bottom", "9", "{CtrlWheel:-120}", 6},
            {"up button", "12", "{BtnUp}", 13},
            {"down button", "12", "{BtnDown}", 11},
            {"Ctrl+up button is still one", "12", "{CtrlBtnUp}", 13},
            {"up button stops at the top", "59", "{BtnUp}{BtnUp}", 60},
            {"down button stops at the bottom", "7", "{BtnDown}{BtnDown}", 6},
            // A step starts from the typed number, unclamped, and the result is clamped.
            {"Down from above the range", "75", "{Down}", 60},
            {"Up from above the range", "75", "{Up}", 60},
            {"Up from below the range", "3", "{Up}", 6},
            {"Page Up from below the range", "3", "{PgUp}", 13},
            {"Page Down from above the range", "65", "{PgDn}", 55},
            {"wheel down from huge", kHuge, "{Wheel:-120}", 60},
            {"Up from huge negative", QStringLiteral("-") + kHuge, "{Up}", 6},
            {"Up from signed zeros", "+07", "{Up}", 8},
            {"Up from empty", "", "{Up}", 7},
            {"Down from a sign alone", "-", "{Down}", 6},
        });
        for (const auto &r : rows) {
            QTest::newRow(r.name) << r.keys << r.steps << r.expected;
        }
    }

    void steps()
    {
        QFETCH(QString, keys);
        QFETCH(QString, steps);
        QFETCH(int, expected);

        Retype(keys);
        Type(steps);
        QCOMPARE(spin_->text(), QString::number(expected));
        QCOMPARE(spin_->value(), expected);

        LeaveByTab();
        QCOMPARE(spin_->text(), QString::number(expected));
    }

    void readValue_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("read");
        QTest::addColumn<QString>("shownAfter");

        constexpr int kMax = std::numeric_limits<int>::max();
        constexpr int kMin = std::numeric_limits<int>::min();
        struct Row {
            const char *name;
            QString keys;
            int read;
            QString shownAfter;
        };
        const auto rows = std::to_array<Row>({
            {"empty is reset first", "", 6, "6"},
            {"plus alone", "+", 6, "+"},
            {"minus alone", "-", 6, "-"},
            {"not clamped above", "75", 75, "75"},
            {"not clamped below", "3", 3, "3"},
            {"zero", "0", 0, "0"},
            {"negative", "-5", -5, "-5"},
            {"signed zeros", "+07", 7, "+07"},
            {"largest int", "2147483647", kMax, "2147483647"},
            {"just beyond", "2147483648", kMax, "2147483648"},
            {"huge saturates", kHuge, kMax, kHuge},
            {"smallest int", "-2147483648", kMin, "-2147483648"},
            {"just below", "-2147483649", kMin, "-2147483649"},
            {"huge negative saturates", QStringLiteral("-") + kHuge, kMin,
             QStringLiteral("-") + kHuge},
        });
        for (const auto &r : rows) {
            QTest::newRow(r.name) << r.keys << r.read << r.shownAfter;
        }
    }

    void readValue()
    {
        QFETCH(QString, keys);
        QFETCH(int, read);
        QFETCH(QString, shownAfter);

        Retype(keys);
        QCOMPARE(spin_->ReadValue(), read);
        QCOMPARE(spin_->text(), shownAfter);
    }

    void paste_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("committed");

        // A paste is taken whole or refused whole: it must leave a whole number on the way (as
        // typing does) or a number as people write one. The field holds at most 255 characters;
        // a paste that would go beyond is refused too, rather than cut short.
        struct Row {
            const char *name;
            QString keys;
            QString clipboard;
            QString shown;
            int committed;
        };
        const auto rows = std::to_array<Row>({
            {"digits into empty", "", "42", "42", 42},
            {"digits at the cursor", "1", "5", "15", 15},
            {"replacing the selection", "12{A}", "34", "34", 34},
            {"signed into empty", "", "-7", "-7", 6},
            {"signed replacing all", "12{A}", "+30", "+30", 30},
            {"sign after digits refused", "15", "-3", "15", 15},
            {"second sign refused", "-", "-5", "-", 6},
            {"digit before the sign refused", "+45{H}", "3", "+45", 45},
            {"letters refused whole", "1", "4a2", "1", 6},
            {"decimal", "", "4.5", "4.5", 6},
            {"decimal completing the text", "12", ".7", "12.7", 13},
            {"surrounding spaces", "", " 42 ", " 42 ", 42},
            {"line break", "", "42\n", "42 ", 42}, // the editor shows a line break as a space
            {"second decimal point refused whole", "", "1.5.5", "", 6},
            {"space inside refused whole", "", "4 2", "", 6},
            {"other scripts' digits refused", "", QStringLiteral("\u0664\u0662"), "", 6},
            {"full-width digits refused", "", QStringLiteral("\uFF14\uFF12"), "", 6},
            {"emoji refused", "2", QStringLiteral("\U0001F600"), "2", 6},
            {"huge", "", kHuge, kHuge, 60},
            {"longest that fits", "", QString(255, u'9'), QString(255, u'9'), 60},
            {"one too long refused whole", "", QString(256, u'9'), "", 6},
            {"too long with the text refused whole", "13", QString(254, u'9'), "13", 13},
            {"far too long with a letter refused", "13", QString(40000, u'9') + u'x', "13", 13},
        });
        for (const auto &r : rows) {
            QTest::newRow(r.name) << r.keys << r.clipboard << r.shown << r.committed;
        }
    }

    void paste()
    {
        QFETCH(QString, keys);
        QFETCH(QString, clipboard);
        QFETCH(QString, shown);
        QFETCH(int, committed);

        Retype(keys);
        QGuiApplication::clipboard()->setText(clipboard);
        QTest::keyClick(spin_, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(spin_->text(), shown);

        LeaveByTab();
        QCOMPARE(spin_->text(), QString::number(committed));
        QCOMPARE(spin_->value(), committed);
    }

    // A number pasted over the whole text is read as the number it is, not as 6: what the field
    // reads before the focus leaves (rounded, unclamped) and what it settles on after.
    void pastedNumbers_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("committed");

        QTest::newRow("fraction rounds up") << QStringLiteral("12.7") << 13 << 13;
        QTest::newRow("half rounds away from zero") << QStringLiteral("12.5") << 13 << 13;
        QTest::newRow("fraction rounds down") << QStringLiteral("40.2") << 40 << 40;
        QTest::newRow("space before") << QStringLiteral(" 30") << 30 << 30;
        QTest::newRow("space after") << QStringLiteral("30 ") << 30 << 30;
        QTest::newRow("exponent") << QStringLiteral("1e1") << 10 << 10;
        QTest::newRow("exponent with a fraction") << QStringLiteral("2.25E1") << 23 << 23;
        QTest::newRow("above the range") << QStringLiteral("75.4") << 75 << 60;
        QTest::newRow("below the range") << QStringLiteral("-3.7") << -4 << 6;
        QTest::newRow("huge exponent") << QStringLiteral("1e400") << kIntMax << 60;
    }

    void pastedNumbers()
    {
        QFETCH(QString, clipboard);
        QFETCH(int, read);
        QFETCH(int, committed);

        QGuiApplication::clipboard()->setText(clipboard);
        QTest::keyClick(spin_, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(spin_, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(spin_->text(), clipboard);
        QCOMPARE(spin_->ReadValue(), read);
        QCOMPARE(spin_->text(), clipboard); // reading changes nothing

        QTest::mouseClick(harness_->After(), Qt::LeftButton); // the focus leaves by a click
        QCOMPARE(QApplication::focusWidget(), harness_->After());
        QCOMPARE(spin_->text(), QString::number(committed));
        QCOMPARE(spin_->value(), committed);
    }

    // The repair of the editor's selection after a redo (TSpinEdit::RepairSelection): without it
    // Qt's editor comes out of the redo with a selection beyond the text, and the next digit typed
    // replaces the whole text.
    void redoKeepsTheNextDigit()
    {
        Retype(QStringLiteral("60{Down}3{W}0{Z}{Y}"));
        const QLineEdit *editor = harness_->Editor();
        QVERIFY(!editor->hasSelectedText() ||
                (editor->selectionStart() >= 0 && editor->selectionEnd() <= editor->text().size()));
        Type(QStringLiteral("7"));
        QCOMPARE(spin_->text(), QStringLiteral("07"));
    }

    void pasteWithShiftInsert()
    {
        Retype(QStringLiteral("1"));
        QGuiApplication::clipboard()->setText(QStringLiteral("9"));
        QTest::keyClick(spin_, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(spin_->text(), QStringLiteral("19"));
        QGuiApplication::clipboard()->setText(QStringLiteral("x"));
        QTest::keyClick(spin_, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(spin_->text(), QStringLiteral("19"));
    }

    // The context menu takes the focus for a moment; that is not leaving the field, so the
    // typed entry stays as it is and the menu's Paste lands in it, filtered like any paste.
    void pasteFromContextMenu_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("committed");

        QTest::newRow("digit") << QStringLiteral("5") << QStringLiteral("35") << 35;
        QTest::newRow("letter refused") << QStringLiteral("x") << QStringLiteral("3") << 6;
    }

    void pasteFromContextMenu()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, shown);
        QFETCH(int, committed);

        Retype(QStringLiteral("3"));
        QGuiApplication::clipboard()->setText(clipboard);

        // Answers the menu once it is open.
        bool opened = false;
        bool chosen = false;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
            if (QApplication::activePopupWidget() != nullptr) {
                answer.stop();
                opened = true;
                chosen = ChooseFromOpenMenu(u"Paste");
            }
        });
        answer.start();
        const QPoint at = spin_->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, spin_->mapToGlobal(at));
        QApplication::sendEvent(spin_, &event);
        QVERIFY2(opened && chosen, "no context menu with Paste");

        QCOMPARE(QApplication::focusWidget(), spin_);
        QCOMPARE(spin_->text(), shown);
        LeaveByTab();
        QCOMPARE(spin_->text(), QString::number(committed));
    }
};

QTEST_MAIN(SpinEditTest)
#include "SpinEditTest.moc"
