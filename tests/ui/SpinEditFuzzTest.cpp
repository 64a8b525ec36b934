// SPDX-License-Identifier: MIT
// Seeded random input for the length field: keys, pastes, input-method text, the wheel, the spin
// buttons, clicks and focus changes, thousands of sequences of them. After every event the text
// has the field's form; typed characters, pastes, steps and every commit give exactly what the
// field's rules say; nothing crashes (the suite runs under the sanitizers).
//
// Replay a failure with the seed it prints:
//   QUORVANE_SPINEDIT_FUZZ_SEED=<seed> QUORVANE_SPINEDIT_FUZZ_SEQUENCES=1 ./test_spinedit_fuzz
// Sequence i of a run uses seed + i, so a run of N sequences from seed S covers S .. S+N-1.

#include "SpinEditHarness.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <array>
#include <concepts>
#include <limits>
#include <optional>

namespace {

constexpr int kMin = 6;
constexpr int kMax = 60;
constexpr int kMaxTextLength = 255; // the field takes no longer text
constexpr int kMaxEvents = 8; // per sequence; sequences are many and short to keep the run brief

// splitmix64: small, and the same numbers from a seed on every platform and standard library.
class TRandom {
public:
    explicit TRandom(quint64 seed) : m_state(seed) {}

    quint64 Next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31U);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<quint64>(n)); }
    bool OneIn(int n) { return Below(n) == 0; }
    template <typename T, std::size_t N> const T &Pick(const std::array<T, N> &items)
    {
        return items.at(static_cast<std::size_t>(Below(static_cast<int>(N))));
    }

private:
    quint64 m_state;
};

quint64 FromEnvironment(const char *name, quint64 fallback)
{
    bool ok = false;
    const quint64 value = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? value : fallback;
}

// The number text stands for, unclamped; nothing when it holds none. Numbers of more than 15
// digits lie far beyond the range and stand in as plus or minus 10^15.
std::optional<qint64> NumberIn(const QString &text)
{
    if (!TSpinEditHarness::IsFieldText(text)) {
        return std::nullopt;
    }
    const bool negative = text.startsWith(u'-');
    QString digits = text;
    if (negative || text.startsWith(u'+')) {
        digits.remove(0, 1);
    }
    if (digits.isEmpty()) {
        return std::nullopt;
    }
    while (digits.size() > 1 && digits.front() == u'0') {
        digits.remove(0, 1);
    }
    const qint64 magnitude = digits.size() > 15 ? 1'000'000'000'000'000 : digits.toLongLong();
    return negative ? -magnitude : magnitude;
}

QString Committed(const QString &text)
{
    return QString::number(std::clamp<qint64>(NumberIn(text).value_or(kMin), kMin, kMax));
}

QString Stepped(const QString &text, qint64 delta)
{
    return QString::number(std::clamp<qint64>(NumberIn(text).value_or(kMin) + delta, kMin, kMax));
}

bool Fits(const QString &text)
{
    return TSpinEditHarness::IsFieldText(text) && text.size() <= kMaxTextLength;
}

// The editor's text with inserted in place of its selection, or at its cursor.
QString WithInserted(const QLineEdit *editor, const QString &inserted)
{
    const QString text = editor->text();
    const int from =
        editor->hasSelectedText() ? editor->selectionStart() : editor->cursorPosition();
    const int to = editor->hasSelectedText() ? editor->selectionEnd() : from;
    return text.left(from) + inserted + text.mid(to);
}

// A readable, bounded form of a text for the event log.
QString Shown(const QString &text)
{
    QString out;
    for (const QChar c : text.left(24)) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            out += c;
        } else {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        }
    }
    if (text.size() > 24) {
        out += QStringLiteral("...(%1 chars)").arg(text.size());
    }
    return u'"' + out + u'"';
}

QString ModifierNames(Qt::KeyboardModifiers modifiers)
{
    QString names;
    if (modifiers & Qt::ControlModifier) {
        names += QStringLiteral("Ctrl+");
    }
    if (modifiers & Qt::ShiftModifier) {
        names += QStringLiteral("Shift+");
    }
    if (modifiers & Qt::AltModifier) {
        names += QStringLiteral("Alt+");
    }
    if (modifiers & Qt::KeypadModifier) {
        names += QStringLiteral("Keypad+");
    }
    return names;
}

// Characters that random text and keystrokes draw from: what the field takes, what a user might
// type by mistake, and the characters other scripts and input tools produce.
const std::array<QChar, 16> kOddCharacters = {
    QChar(0x0663), // ARABIC-INDIC DIGIT THREE
    QChar(0x06F5), // EXTENDED ARABIC-INDIC DIGIT FIVE
    QChar(0x0967), // DEVANAGARI DIGIT ONE
    QChar(0xFF11), // FULLWIDTH DIGIT ONE
    QChar(0xFF0B), // FULLWIDTH PLUS SIGN
    QChar(0x2212), // MINUS SIGN
    QChar(0x00B2), // SUPERSCRIPT TWO
    QChar(0x00A0), // NO-BREAK SPACE
    QChar(0x200F), // RIGHT-TO-LEFT MARK
    QChar(0x200D), // ZERO WIDTH JOINER
    QChar(0x0301), // COMBINING ACUTE ACCENT
    QChar(0x00E9), // LATIN SMALL LETTER E WITH ACUTE
    QChar(0x4E00), // CJK UNIFIED IDEOGRAPH-4E00
    QChar(0xD83D), // a lone high surrogate
    QChar(0x0000), // NUL
    QChar(0xFFFD), // REPLACEMENT CHARACTER
};

constexpr QStringView kAsciiTyped = u"0123456789012345678901234567890123456789+-+-+-+-"
                                    u"abcxyzAEZ.,; eE_=*/";

class TFuzzer {
public:
    // With logging on, the fuzzer records every event for the report; it costs time, so a run
    // goes without and only a failing sequence is run again with it.
    TFuzzer(TSpinEditHarness &harness, quint64 seed, bool logging)
        : m_harness(harness), m_random(seed), m_logging(logging)
    {}

    // Runs one sequence; returns what went wrong, with the events when logging, or nothing.
    QString Run()
    {
        m_harness.NewField();
        m_spin = m_harness.Spin();
        m_editor = m_harness.Editor();
        if (m_editor == nullptr || QApplication::focusWidget() != m_spin) {
            return QStringLiteral("the field did not take the focus");
        }
        if (m_random.OneIn(3)) {
            StartFromTypedText();
        }
        const int events = 1 + m_random.Below(kMaxEvents);
        for (int i = 0; i < events && m_failure.isEmpty(); ++i) {
            OneEvent();
            if (!TSpinEditHarness::IsFieldText(m_spin->text())) {
                Fail(QStringLiteral("text outside the field's form: ") + Shown(m_spin->text()));
            }
            if (m_random.OneIn(16)) {
                QCoreApplication::processEvents(); // paints, deferred work
            }
        }
        return m_failure.isEmpty() ? QString() : Report();
    }

private:
    void OneEvent()
    {
        const int roll = m_random.Below(100);
        if (roll < 34) {
            TypeCharacter();
        } else if (roll < 58) {
            EditingKey();
        } else if (roll < 68) {
            StepKey();
        } else if (roll < 75) {
            WheelTurn();
        } else if (roll < 79) {
            SpinButton();
        } else if (roll < 86) {
            Paste();
        } else if (roll < 88) {
            InputMethodText();
        } else if (roll < 91) {
            ClickIntoEditor();
        } else if (roll < 96) {
            LeaveAndReturn();
        } else if (roll < 98) {
            Log(u"Commit()");
            const QString before = m_spin->text();
            m_spin->Commit();
            ExpectCommitted(before);
        } else {
            ReadValue();
        }
    }

    // Replaces the text by a short one of the field's form, typed: signs and leading zeros come
    // into play far more often than from the start value alone.
    void StartFromTypedText()
    {
        QString text;
        if (m_random.OneIn(2)) {
            text += m_random.OneIn(2) ? u'+' : u'-';
        }
        const int digits = m_random.Below(4);
        for (int i = 0; i < digits; ++i) {
            text += QChar(u'0' + m_random.Below(m_random.OneIn(3) ? 1 : 10));
        }
        Log([&] { return QStringLiteral("select all, delete, type ") + Shown(text); });
        QTest::keyClick(m_spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_spin, Qt::Key_Backspace);
        QTest::keyClicks(m_spin, text);
        if (m_spin->text() != text) {
            Fail(QStringLiteral("typing %1 over the whole text gave %2")
                     .arg(Shown(text), Shown(m_spin->text())));
        }
    }

    void TypeCharacter()
    {
        if (m_random.OneIn(8)) {
            TypeOddCharacter();
        } else {
            TypeAscii(kAsciiTyped[m_random.Below(static_cast<int>(kAsciiTyped.size()))]);
        }
    }

    // A keystroke with no key code of its own: another script, an emoji, a control code.
    void TypeOddCharacter()
    {
        const QString before = m_spin->text();
        QString typed(1, m_random.Pick(kOddCharacters));
        if (m_random.OneIn(4)) {
            typed = QString::fromUtf16(u"\U0001F600");
        }
        Log([&] { return QStringLiteral("type ") + Shown(typed); });
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(m_spin, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(m_spin, &release);
        Expect(before, u"a character that is not a digit or a sign", before);
    }

    void TypeAscii(QChar c)
    {
        const QString before = m_spin->text();
        static const std::array<Qt::KeyboardModifiers, 6> modifiers = {
            Qt::NoModifier, Qt::NoModifier,    Qt::NoModifier,
            Qt::NoModifier, Qt::ShiftModifier, Qt::AltModifier};
        Qt::KeyboardModifiers held = m_random.Pick(modifiers);
        if (QStringView(u"0123456789+-").contains(c) && m_random.OneIn(6)) {
            held = Qt::KeypadModifier;
        }
        Log([&] { return QStringLiteral("type '%1' %2").arg(c).arg(ModifierNames(held)); });

        const QString inserted = WithInserted(m_editor, QString(c));
        bool accepted = c >= u'0' && c <= u'9' && Fits(inserted);
        if (c == u'+' || c == u'-') {
            const int at = m_editor->hasSelectedText() ? m_editor->selectionStart()
                                                       : m_editor->cursorPosition();
            const bool signThere = before.startsWith(u'+') || before.startsWith(u'-');
            const bool wholeSelected = m_editor->selectedText().size() == before.size();
            accepted = at == 0 && (!signThere || wholeSelected) && Fits(inserted);
        }
        QTest::keyClick(m_spin, c.toLatin1(), held);
        Expect(accepted ? inserted : before, u"the typing rules", before);
    }

    void EditingKey()
    {
        struct Key {
            Qt::Key key = Qt::Key_unknown;
            Qt::KeyboardModifiers modifiers;
        };
        static const std::array<Key, 20> keys = {{
            {Qt::Key_Backspace, Qt::NoModifier},
            {Qt::Key_Backspace, Qt::NoModifier},
            {Qt::Key_Delete, Qt::NoModifier},
            {Qt::Key_Delete, Qt::NoModifier},
            {Qt::Key_Home, Qt::NoModifier},
            {Qt::Key_End, Qt::NoModifier},
            {Qt::Key_Left, Qt::NoModifier},
            {Qt::Key_Right, Qt::NoModifier},
            {Qt::Key_Left, Qt::ShiftModifier},
            {Qt::Key_Right, Qt::ShiftModifier},
            {Qt::Key_Home, Qt::ShiftModifier},
            {Qt::Key_End, Qt::ShiftModifier},
            {Qt::Key_A, Qt::ControlModifier},
            {Qt::Key_A, Qt::ControlModifier},
            {Qt::Key_Z, Qt::ControlModifier},
            {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
            {Qt::Key_X, Qt::ControlModifier},
            {Qt::Key_C, Qt::ControlModifier},
            {Qt::Key_Backspace, Qt::ControlModifier},
            {Qt::Key_Escape, Qt::NoModifier},
        }};
        if (m_random.OneIn(5)) {
            // A selection from the start, where the sign rules matter most.
            const int length = 1 + m_random.Below(3);
            Log([&] { return QStringLiteral("select %1 from the start").arg(length); });
            QTest::keyClick(m_spin, Qt::Key_Home);
            for (int i = 0; i < length; ++i) {
                QTest::keyClick(m_spin, Qt::Key_Right, Qt::ShiftModifier);
            }
            if (m_random.OneIn(2)) {
                TypeAscii(m_random.OneIn(2) ? u'+' : u'-');
            }
            return;
        }
        if (m_random.OneIn(12)) {
            Log(u"Enter");
            const QString before = m_spin->text();
            QTest::keyClick(m_spin, Qt::Key_Return);
            ExpectCommitted(before);
            return;
        }
        const Key &k = m_random.Pick(keys);
        Log([&] {
            return QStringLiteral("key %1%2")
                .arg(ModifierNames(k.modifiers), QKeySequence(k.key).toString());
        });
        QTest::keyClick(m_spin, k.key, k.modifiers);
    }

    void StepKey()
    {
        struct Key {
            Qt::Key key = Qt::Key_unknown;
            int delta = 0;
        };
        static const std::array<Key, 4> keys = {
            {{Qt::Key_Up, 1}, {Qt::Key_Down, -1}, {Qt::Key_PageUp, 10}, {Qt::Key_PageDown, -10}}};
        static const std::array<Qt::KeyboardModifiers, 5> modifiers = {
            Qt::NoModifier, Qt::NoModifier, Qt::ControlModifier, Qt::ShiftModifier,
            Qt::AltModifier};
        const Key &k = m_random.Pick(keys);
        const Qt::KeyboardModifiers held = m_random.Pick(modifiers);
        Log([&] {
            return QStringLiteral("key %1%2")
                .arg(ModifierNames(held), QKeySequence(k.key).toString());
        });
        const QString before = m_spin->text();
        QTest::keyClick(m_spin, k.key, held);
        ExpectStepped(before, k.delta);
    }

    void WheelTurn()
    {
        const int notches = (1 + m_random.Below(3)) * (m_random.OneIn(2) ? 1 : -1);
        const bool ctrl = m_random.OneIn(3);
        Log([&] {
            return QStringLiteral("wheel %1 notches%2").arg(notches).arg(ctrl ? " with Ctrl" : "");
        });
        const QString before = m_spin->text();
        m_harness.Wheel(notches * 120, ctrl ? Qt::ControlModifier : Qt::NoModifier);
        ExpectStepped(before, ctrl ? notches * 10 : notches);
    }

    void SpinButton()
    {
        const bool up = m_random.OneIn(2);
        const bool ctrl = m_random.OneIn(3);
        Log([&] {
            return QStringLiteral("%1 button%2")
                .arg(up ? "up" : "down")
                .arg(ctrl ? " with Ctrl" : "");
        });
        const QString before = m_spin->text();
        m_harness.ClickButton(up, ctrl ? Qt::ControlModifier : Qt::NoModifier);
        ExpectStepped(before, up ? 1 : -1);
    }

    QString RandomText()
    {
        QString text;
        const int shape = m_random.Below(10);
        if (shape == 0) {
            // Very long: about the field's limit, digits only or with one stray character.
            const int length = kMaxTextLength - 3 + m_random.Below(8);
            text = QString(length, QChar(u'0' + m_random.Below(10)));
            if (m_random.OneIn(2)) {
                text[m_random.Below(length)] = u'x';
            }
            return text;
        }
        if (shape == 1) {
            // Far beyond it: one digit repeated, or digits mixed with anything.
            const int length = 1000 + m_random.Below(60000);
            if (m_random.OneIn(2)) {
                return {length, u'7'};
            }
            for (int i = 0; i < length; ++i) {
                text += m_random.OneIn(50) ? m_random.Pick(kOddCharacters)
                                           : QChar(u'0' + m_random.Below(10));
            }
            return text;
        }
        const int length = m_random.Below(shape < 5 ? 4 : 12);
        if (m_random.OneIn(3)) {
            text += m_random.OneIn(2) ? u'+' : u'-';
        }
        for (int i = 0; i < length; ++i) {
            const int kind = m_random.Below(shape < 5 ? 20 : 4);
            if (kind == 0) {
                text += m_random.Pick(kOddCharacters);
            } else if (kind == 1) {
                text += kAsciiTyped[m_random.Below(static_cast<int>(kAsciiTyped.size()))];
            } else if (kind == 2 && shape >= 5) {
                text += QString::fromUtf16(u"\U0001F600 \n\t");
            } else {
                text += QChar(u'0' + m_random.Below(10));
            }
        }
        return text;
    }

    void Paste()
    {
        const QString clip = RandomText();
        const bool shiftInsert = m_random.OneIn(4);
        Log([&] {
            return QStringLiteral("paste %1 with %2")
                .arg(Shown(clip), shiftInsert ? "Shift+Ins" : "Ctrl+V");
        });
        QGuiApplication::clipboard()->setText(clip);
        const QString before = m_spin->text();
        const QString inserted = WithInserted(m_editor, clip);
        if (shiftInsert) {
            QTest::keyClick(m_spin, Qt::Key_Insert, Qt::ShiftModifier);
        } else {
            QTest::keyClick(m_spin, Qt::Key_V, Qt::ControlModifier);
        }
        Expect(Fits(inserted) ? inserted : before, u"a paste, taken whole or not", before);
    }

    void InputMethodText()
    {
        const QString commit = RandomText().left(64);
        Log([&] { return QStringLiteral("input method commits ") + Shown(commit); });
        QInputMethodEvent event;
        event.setCommitString(commit);
        QApplication::sendEvent(m_spin, &event);
    }

    void ClickIntoEditor()
    {
        const QPoint at(m_random.Below(std::max(1, m_editor->width())), m_editor->height() / 2);
        const bool twice = m_random.OneIn(4);
        Log([&] {
            return QStringLiteral("%1 into the text at x=%2")
                .arg(twice ? "double-click" : "click")
                .arg(at.x());
        });
        const QString before = m_spin->text();
        if (twice) {
            QTest::mouseDClick(m_editor, Qt::LeftButton, Qt::NoModifier, at);
        } else {
            QTest::mouseClick(m_editor, Qt::LeftButton, Qt::NoModifier, at);
        }
        Expect(before, u"a click leaves the text alone", before);
    }

    void LeaveAndReturn()
    {
        const QString before = m_spin->text();
        QWidget *expectedFocus = nullptr;
        switch (m_random.Below(4)) {
        case 0:
            Log(u"leave with Tab");
            QTest::keyClick(m_spin, Qt::Key_Tab);
            expectedFocus = m_harness.After();
            break;
        case 1:
            Log(u"leave with Backtab");
            QTest::keyClick(m_spin, Qt::Key_Backtab);
            expectedFocus = m_harness.Before();
            break;
        case 2:
            Log(u"leave by clicking the button");
            QTest::mouseClick(m_harness.After(), Qt::LeftButton);
            expectedFocus = m_harness.After();
            break;
        default:
            Log(u"leave as the focus is moved in code");
            m_harness.Before()->setFocus(Qt::OtherFocusReason);
            expectedFocus = m_harness.Before();
            break;
        }
        if (QApplication::focusWidget() != expectedFocus) {
            Fail(QStringLiteral("the focus did not leave"));
            return;
        }
        ExpectCommitted(before);

        const QString settled = m_spin->text();
        switch (m_random.Below(3)) {
        case 0:
            Log([&] {
                return QStringLiteral("come back with %1")
                    .arg(expectedFocus == m_harness.After() ? "Backtab" : "Tab");
            });
            QTest::keyClick(expectedFocus,
                            expectedFocus == m_harness.After() ? Qt::Key_Backtab : Qt::Key_Tab);
            break;
        case 1:
            Log(u"come back by clicking into the text");
            QTest::mouseClick(
                m_editor, Qt::LeftButton, Qt::NoModifier,
                QPoint(m_random.Below(std::max(1, m_editor->width())), m_editor->height() / 2));
            break;
        default:
            Log(u"come back as the focus is moved in code");
            m_spin->setFocus(Qt::OtherFocusReason);
            break;
        }
        if (QApplication::focusWidget() != m_spin) {
            Fail(QStringLiteral("the focus did not return"));
        }
        Expect(settled, u"coming back leaves the text alone", settled);
    }

    void ReadValue()
    {
        Log(u"ReadValue()");
        const QString before = m_spin->text();
        const qint64 expected =
            std::clamp<qint64>(NumberIn(before).value_or(kMin), std::numeric_limits<int>::min(),
                               std::numeric_limits<int>::max());
        const int read = m_spin->ReadValue();
        if (read != expected) {
            Fail(QStringLiteral("ReadValue() of %1 gave %2, not %3")
                     .arg(Shown(before))
                     .arg(read)
                     .arg(expected));
        }
        Expect(before.isEmpty() ? QString::number(kMin) : before,
               u"ReadValue() resets only an empty field", before);
    }

    void ExpectCommitted(const QString &before)
    {
        Expect(Committed(before), u"a commit", before);
        ExpectValueAsShown();
    }

    void ExpectStepped(const QString &before, qint64 delta)
    {
        Expect(Stepped(before, delta), delta > 0 ? u"a step up" : u"a step down", before);
        ExpectValueAsShown();
    }

    void ExpectValueAsShown()
    {
        if (m_spin->value() != m_spin->text().toInt()) {
            Fail(QStringLiteral("value() %1 differs from the text %2")
                     .arg(m_spin->value())
                     .arg(Shown(m_spin->text())));
        }
    }

    // Fails the sequence unless the field shows expected; rule says which rule expects it.
    void Expect(const QString &expected, QStringView rule, const QString &before)
    {
        const QString actual = m_spin->text();
        if (actual != expected) {
            Fail(QStringLiteral("%1 from %2: expected %3, got %4")
                     .arg(rule, Shown(before), Shown(expected), Shown(actual)));
        }
    }

    void Fail(const QString &what)
    {
        if (m_failure.isEmpty()) {
            m_failure = what;
        }
    }

    void Log(QStringView event)
    {
        if (m_logging) {
            m_events.append(event.toString());
        }
    }

    template <std::invocable Describe> void Log(Describe describe)
    {
        if (m_logging) {
            m_events.append(describe());
        }
    }

    [[nodiscard]] QString Report() const
    {
        QString report = m_failure + QStringLiteral("\nafter these events:\n");
        if (!m_logging) {
            return m_failure;
        }
        for (qsizetype i = 0; i < m_events.size(); ++i) {
            report += QStringLiteral("  %1. %2\n").arg(i + 1).arg(m_events[i]);
        }
        return report;
    }

    TSpinEditHarness &m_harness;
    TRandom m_random;
    bool m_logging;
    TSpinEdit *m_spin = nullptr;
    QLineEdit *m_editor = nullptr;
    QStringList m_events;
    QString m_failure;
};

} // namespace

class SpinEditFuzzTest : public QObject {
    Q_OBJECT

private slots:
    void randomInput()
    {
        const quint64 firstSeed = FromEnvironment("QUORVANE_SPINEDIT_FUZZ_SEED", 1);
        const quint64 sequences = FromEnvironment("QUORVANE_SPINEDIT_FUZZ_SEQUENCES", 2000);
        qInfo("%llu sequences from seed %llu", sequences, firstSeed);

        TSpinEditHarness harness;
        QVERIFY(harness.Show());
        for (quint64 i = 0; i < sequences; ++i) {
            const quint64 seed = firstSeed + i;
            const QString failure = TFuzzer(harness, seed, false).Run();
            if (failure.isEmpty()) {
                continue;
            }
            // The same seed again, now recording the events for the report.
            QString report = TFuzzer(harness, seed, true).Run();
            if (report.isEmpty()) {
                report = failure + QStringLiteral(" (it passed when run again)");
            }
            QFAIL(qPrintable(QStringLiteral("sequence with seed %1 (replay: "
                                            "QUORVANE_SPINEDIT_FUZZ_SEED=%1 "
                                            "QUORVANE_SPINEDIT_FUZZ_SEQUENCES=1): %2")
                                 .arg(seed)
                                 .arg(report)));
        }
    }
};

QTEST_MAIN(SpinEditFuzzTest)
#include "SpinEditFuzzTest.moc"
