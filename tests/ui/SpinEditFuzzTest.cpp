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
#include <cmath>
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
    explicit TRandom(quint64 seed) : state_(seed) {}

    quint64 Next()
    {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ULL);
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
    quint64 state_;
};

quint64 FromEnvironment(const char *name, quint64 fallback)
{
    bool ok = false;
    const quint64 value = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? value : fallback;
}

// A number with a decimal point, an exponent or white space, as only a paste leaves it: the
// fuzzer's pastes are short, so a double holds it well enough, rounded half away from zero.
std::optional<qint64> WrittenNumberIn(const QString &text)
{
    const QString trimmed = text.trimmed();
    const qsizetype e = trimmed.indexOf(QRegularExpression(QStringLiteral("[eE]")));
    const double mantissa = trimmed.left(e).toDouble();
    bool ok = false;
    const qint64 exponent = e < 0 ? 0 : trimmed.mid(e + 1).toLongLong(&ok);
    const qint64 power = e < 0 || ok ? std::clamp<qint64>(exponent, -400, 400)
                                     : (trimmed.at(e + 1) == u'-' ? -400 : 400);
    if (mantissa == 0.0 || power < -300) {
        return 0;
    }
    const double value = power > 300 ? std::copysign(1e15, mantissa)
                                     : mantissa * std::pow(10.0, static_cast<double>(power));
    return static_cast<qint64>(std::round(std::clamp(value, -1e15, 1e15)));
}

// The number text stands for, unclamped; nothing when it holds none. Numbers of more than 15
// digits lie far beyond the range and stand in as plus or minus 10^15.
std::optional<qint64> NumberIn(const QString &text)
{
    if (!TSpinEditHarness::IsTypedText(text)) {
        return TSpinEditHarness::IsNumberText(text) ? WrittenNumberIn(text) : std::nullopt;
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
        : harness_(harness), random_(seed), logging_(logging)
    {}

    // Runs one sequence; returns what went wrong, with the events when logging, or nothing.
    QString Run()
    {
        harness_.NewField();
        spin_ = harness_.Spin();
        editor_ = harness_.Editor();
        if (editor_ == nullptr || QApplication::focusWidget() != spin_) {
            return QStringLiteral("the field did not take the focus");
        }
        if (random_.OneIn(3)) {
            StartFromTypedText();
        }
        const int events = 1 + random_.Below(kMaxEvents);
        for (int i = 0; i < events && failure_.isEmpty(); ++i) {
            OneEvent();
            if (!TSpinEditHarness::IsFieldText(spin_->text())) {
                Fail(QStringLiteral("text outside the field's form: ") + Shown(spin_->text()));
            }
            if (random_.OneIn(16)) {
                QCoreApplication::processEvents(); // paints, deferred work
            }
        }
        return failure_.isEmpty() ? QString() : Report();
    }

private:
    void OneEvent()
    {
        const int roll = random_.Below(100);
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
            const QString before = spin_->text();
            spin_->Commit();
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
        if (random_.OneIn(2)) {
            text += random_.OneIn(2) ? u'+' : u'-';
        }
        const int digits = random_.Below(4);
        for (int i = 0; i < digits; ++i) {
            text += QChar(u'0' + random_.Below(random_.OneIn(3) ? 1 : 10));
        }
        Log([&] { return QStringLiteral("select all, delete, type ") + Shown(text); });
        QTest::keyClick(spin_, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(spin_, Qt::Key_Backspace);
        QTest::keyClicks(spin_, text);
        if (spin_->text() != text) {
            Fail(QStringLiteral("typing %1 over the whole text gave %2")
                     .arg(Shown(text), Shown(spin_->text())));
        }
    }

    void TypeCharacter()
    {
        if (random_.OneIn(8)) {
            TypeOddCharacter();
        } else {
            TypeAscii(kAsciiTyped[random_.Below(static_cast<int>(kAsciiTyped.size()))]);
        }
    }

    // A keystroke with no key code of its own: another script, an emoji, a control code.
    void TypeOddCharacter()
    {
        const QString before = spin_->text();
        QString typed(1, random_.Pick(kOddCharacters));
        if (random_.OneIn(4)) {
            typed = QString::fromUtf16(u"\U0001F600");
        }
        Log([&] { return QStringLiteral("type ") + Shown(typed); });
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(spin_, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(spin_, &release);
        Expect(before, u"a character that is not a digit or a sign", before);
    }

    void TypeAscii(QChar c)
    {
        const QString before = spin_->text();
        static const std::array<Qt::KeyboardModifiers, 6> kModifiers = {
            Qt::NoModifier, Qt::NoModifier,    Qt::NoModifier,
            Qt::NoModifier, Qt::ShiftModifier, Qt::AltModifier};
        Qt::KeyboardModifiers held = random_.Pick(kModifiers);
        if (QStringView(u"0123456789+-").contains(c) && random_.OneIn(6)) {
            held = Qt::KeypadModifier;
        }
        Log([&] { return QStringLiteral("type '%1' %2").arg(c).arg(ModifierNames(held)); });

        const QString inserted = WithInserted(editor_, QString(c));
        bool accepted = c >= u'0' && c <= u'9' && Fits(inserted);
        if (c == u'+' || c == u'-') {
            const int at =
                editor_->hasSelectedText() ? editor_->selectionStart() : editor_->cursorPosition();
            const bool signThere = before.startsWith(u'+') || before.startsWith(u'-');
            const bool wholeSelected = editor_->selectedText().size() == before.size();
            accepted = at == 0 && (!signThere || wholeSelected) && Fits(inserted);
        }
        QTest::keyClick(spin_, c.toLatin1(), held);
        Expect(accepted ? inserted : before, u"the typing rules", before);
    }

    void EditingKey()
    {
        struct Key {
            Qt::Key key = Qt::Key_unknown;
            Qt::KeyboardModifiers modifiers;
        };
        static const std::array<Key, 20> kKeys = {{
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
        if (random_.OneIn(5)) {
            // A selection from the start, where the sign rules matter most.
            const int length = 1 + random_.Below(3);
            Log([&] { return QStringLiteral("select %1 from the start").arg(length); });
            QTest::keyClick(spin_, Qt::Key_Home);
            for (int i = 0; i < length; ++i) {
                QTest::keyClick(spin_, Qt::Key_Right, Qt::ShiftModifier);
            }
            if (random_.OneIn(2)) {
                TypeAscii(random_.OneIn(2) ? u'+' : u'-');
            }
            return;
        }
        if (random_.OneIn(12)) {
            Log(u"Enter");
            const QString before = spin_->text();
            QTest::keyClick(spin_, Qt::Key_Return);
            ExpectCommitted(before);
            return;
        }
        const Key &k = random_.Pick(kKeys);
        Log([&] {
            return QStringLiteral("key %1%2")
                .arg(ModifierNames(k.modifiers), QKeySequence(k.key).toString());
        });
        QTest::keyClick(spin_, k.key, k.modifiers);
    }

    void StepKey()
    {
        struct Key {
            Qt::Key key = Qt::Key_unknown;
            int delta = 0;
        };
        static const std::array<Key, 4> kKeys = {
            {{Qt::Key_Up, 1}, {Qt::Key_Down, -1}, {Qt::Key_PageUp, 10}, {Qt::Key_PageDown, -10}}};
        static const std::array<Qt::KeyboardModifiers, 5> kModifiers = {
            Qt::NoModifier, Qt::NoModifier, Qt::ControlModifier, Qt::ShiftModifier,
            Qt::AltModifier};
        const Key &k = random_.Pick(kKeys);
        const Qt::KeyboardModifiers held = random_.Pick(kModifiers);
        Log([&] {
            return QStringLiteral("key %1%2")
                .arg(ModifierNames(held), QKeySequence(k.key).toString());
        });
        const QString before = spin_->text();
        QTest::keyClick(spin_, k.key, held);
        ExpectStepped(before, k.delta);
    }

    void WheelTurn()
    {
        const int notches = (1 + random_.Below(3)) * (random_.OneIn(2) ? 1 : -1);
        const bool ctrl = random_.OneIn(3);
        Log([&] {
            return QStringLiteral("wheel %1 notches%2").arg(notches).arg(ctrl ? " with Ctrl" : "");
        });
        const QString before = spin_->text();
        harness_.Wheel(notches * 120, ctrl ? Qt::ControlModifier : Qt::NoModifier);
        ExpectStepped(before, ctrl ? notches * 10 : notches);
    }

    void SpinButton()
    {
        const bool up = random_.OneIn(2);
        const bool ctrl = random_.OneIn(3);
        Log([&] {
            return QStringLiteral("%1 button%2")
                .arg(up ? "up" : "down")
                .arg(ctrl ? " with Ctrl" : "");
        });
        const QString before = spin_->text();
        harness_.ClickButton(up, ctrl ? Qt::ControlModifier : Qt::NoModifier);
        ExpectStepped(before, up ? 1 : -1);
    }

    QString RandomText()
    {
        QString text;
        const int shape = random_.Below(10);
        if (shape == 0) {
            // Very long: about the field's limit, digits only or with one stray character.
            const int length = kMaxTextLength - 3 + random_.Below(8);
            text = QString(length, QChar(u'0' + random_.Below(10)));
            if (random_.OneIn(2)) {
                text[random_.Below(length)] = u'x';
            }
            return text;
        }
        if (shape == 1) {
            // Far beyond it: one digit repeated, or digits mixed with anything.
            const int length = 1000 + random_.Below(60000);
            if (random_.OneIn(2)) {
                return {length, u'7'};
            }
            for (int i = 0; i < length; ++i) {
                text += random_.OneIn(50) ? random_.Pick(kOddCharacters)
                                          : QChar(u'0' + random_.Below(10));
            }
            return text;
        }
        const int length = random_.Below(shape < 5 ? 4 : 12);
        if (random_.OneIn(3)) {
            text += random_.OneIn(2) ? u'+' : u'-';
        }
        for (int i = 0; i < length; ++i) {
            const int kind = random_.Below(shape < 5 ? 20 : 4);
            if (kind == 0) {
                text += random_.Pick(kOddCharacters);
            } else if (kind == 1) {
                text += kAsciiTyped[random_.Below(static_cast<int>(kAsciiTyped.size()))];
            } else if (kind == 2 && shape >= 5) {
                text += QString::fromUtf16(u"\U0001F600 \n\t");
            } else {
                text += QChar(u'0' + random_.Below(10));
            }
        }
        return text;
    }

    void Paste()
    {
        const QString clip = RandomText();
        const bool shiftInsert = random_.OneIn(4);
        Log([&] {
            return QStringLiteral("paste %1 with %2")
                .arg(Shown(clip), shiftInsert ? "Shift+Ins" : "Ctrl+V");
        });
        QGuiApplication::clipboard()->setText(clip);
        const QString before = spin_->text();
        const QString inserted = WithInserted(editor_, clip);
        if (shiftInsert) {
            QTest::keyClick(spin_, Qt::Key_Insert, Qt::ShiftModifier);
        } else {
            QTest::keyClick(spin_, Qt::Key_V, Qt::ControlModifier);
        }
        Expect(Fits(inserted) ? inserted : before, u"a paste, taken whole or not", before);
    }

    void InputMethodText()
    {
        const QString commit = RandomText().left(64);
        Log([&] { return QStringLiteral("input method commits ") + Shown(commit); });
        QInputMethodEvent event;
        event.setCommitString(commit);
        QApplication::sendEvent(spin_, &event);
    }

    void ClickIntoEditor()
    {
        const QPoint at(random_.Below(std::max(1, editor_->width())), editor_->height() / 2);
        const bool twice = random_.OneIn(4);
        Log([&] {
            return QStringLiteral("%1 into the text at x=%2")
                .arg(twice ? "double-click" : "click")
                .arg(at.x());
        });
        const QString before = spin_->text();
        if (twice) {
            QTest::mouseDClick(editor_, Qt::LeftButton, Qt::NoModifier, at);
        } else {
            QTest::mouseClick(editor_, Qt::LeftButton, Qt::NoModifier, at);
        }
        Expect(before, u"a click leaves the text alone", before);
    }

    void LeaveAndReturn()
    {
        const QString before = spin_->text();
        QWidget *expectedFocus = nullptr;
        switch (random_.Below(4)) {
        case 0:
            Log(u"leave with Tab");
            QTest::keyClick(spin_, Qt::Key_Tab);
            expectedFocus = harness_.After();
            break;
        case 1:
            Log(u"leave with Backtab");
            QTest::keyClick(spin_, Qt::Key_Backtab);
            expectedFocus = harness_.Before();
            break;
        case 2:
            Log(u"leave by clicking the button");
            QTest::mouseClick(harness_.After(), Qt::LeftButton);
            expectedFocus = harness_.After();
            break;
        default:
            Log(u"leave as the focus is moved in code");
            harness_.Before()->setFocus(Qt::OtherFocusReason);
            expectedFocus = harness_.Before();
            break;
        }
        if (QApplication::focusWidget() != expectedFocus) {
            Fail(QStringLiteral("the focus did not leave"));
            return;
        }
        ExpectCommitted(before);

        const QString settled = spin_->text();
        switch (random_.Below(3)) {
        case 0:
            Log([&] {
                return QStringLiteral("come back with %1")
                    .arg(expectedFocus == harness_.After() ? "Backtab" : "Tab");
            });
            QTest::keyClick(expectedFocus,
                            expectedFocus == harness_.After() ? Qt::Key_Backtab : Qt::Key_Tab);
            break;
        case 1:
            Log(u"come back by clicking into the text");
            QTest::mouseClick(
                editor_, Qt::LeftButton, Qt::NoModifier,
                QPoint(random_.Below(std::max(1, editor_->width())), editor_->height() / 2));
            break;
        default:
            Log(u"come back as the focus is moved in code");
            spin_->setFocus(Qt::OtherFocusReason);
            break;
        }
        if (QApplication::focusWidget() != spin_) {
            Fail(QStringLiteral("the focus did not return"));
        }
        Expect(settled, u"coming back leaves the text alone", settled);
    }

    void ReadValue()
    {
        Log(u"ReadValue()");
        const QString before = spin_->text();
        const qint64 expected =
            std::clamp<qint64>(NumberIn(before).value_or(kMin), std::numeric_limits<int>::min(),
                               std::numeric_limits<int>::max());
        const int read = spin_->ReadValue();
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
        if (spin_->value() != spin_->text().toInt()) {
            Fail(QStringLiteral("value() %1 differs from the text %2")
                     .arg(spin_->value())
                     .arg(Shown(spin_->text())));
        }
    }

    // Fails the sequence unless the field shows expected; rule says which rule expects it.
    void Expect(const QString &expected, QStringView rule, const QString &before)
    {
        const QString actual = spin_->text();
        if (actual != expected) {
            Fail(QStringLiteral("%1 from %2: expected %3, got %4")
                     .arg(rule, Shown(before), Shown(expected), Shown(actual)));
        }
    }

    void Fail(const QString &what)
    {
        if (failure_.isEmpty()) {
            failure_ = what;
        }
    }

    void Log(QStringView event)
    {
        if (logging_) {
            events_.append(event.toString());
        }
    }

    template <std::invocable Describe> void Log(Describe describe)
    {
        if (logging_) {
            events_.append(describe());
        }
    }

    [[nodiscard]] QString Report() const
    {
        QString report = failure_ + QStringLiteral("\nafter these events:\n");
        if (!logging_) {
            return failure_;
        }
        for (qsizetype i = 0; i < events_.size(); ++i) {
            report += QStringLiteral("  %1. %2\n").arg(i + 1).arg(events_[i]);
        }
        return report;
    }

    TSpinEditHarness &harness_;
    TRandom random_;
    bool logging_;
    TSpinEdit *spin_ = nullptr;
    QLineEdit *editor_ = nullptr;
    QStringList events_;
    QString failure_;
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
