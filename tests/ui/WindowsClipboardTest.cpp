// SPDX-License-Identifier: MIT
// What other Windows programs find on the clipboard after Copy, read with the Win32 API rather
// than through Qt: the password as Unicode text and the formats that keep it out of clipboard
// history, cloud sync and monitors, with their values. Runs on Qt's windows platform, since the
// offscreen platform keeps a clipboard of its own.
#include "FormMain.h"
#include "MessageBoxAnswerer.h"
#include "SecretDataCheck.h"

#include <QApplication>
#include <QTest>

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

namespace {

// Holds the clipboard open for reading; another program may hold it for a moment.
class TOpenClipboard {
public:
    TOpenClipboard()
    {
        for (int attempt = 0; attempt < 50 && !open_; ++attempt) {
            open_ = OpenClipboard(nullptr) != 0;
            if (!open_) {
                QTest::qWait(20);
            }
        }
    }
    ~TOpenClipboard()
    {
        if (open_) {
            CloseClipboard();
        }
    }
    TOpenClipboard(const TOpenClipboard &) = delete;
    TOpenClipboard &operator=(const TOpenClipboard &) = delete;
    TOpenClipboard(TOpenClipboard &&) = delete;
    TOpenClipboard &operator=(TOpenClipboard &&) = delete;

    [[nodiscard]] bool IsOpen() const { return open_; }

private:
    bool open_ = false;
};

// The bytes of one clipboard format, or nothing when the clipboard does not offer it.
std::optional<QByteArray> Read(UINT format)
{
    HANDLE handle = GetClipboardData(format);
    if (handle == nullptr) {
        return std::nullopt;
    }
    const auto *bytes = static_cast<const char *>(GlobalLock(handle));
    if (bytes == nullptr) {
        return std::nullopt;
    }
    const QByteArray copy(bytes, static_cast<qsizetype>(GlobalSize(handle)));
    GlobalUnlock(handle);
    return copy;
}

// Puts plain text on the clipboard the way any other program would.
bool PutForeignText(const std::wstring &text)
{
    const TOpenClipboard clipboard;
    if (!clipboard.IsOpen() || EmptyClipboard() == 0) {
        return false;
    }
    const SIZE_T size = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (memory == nullptr) {
        return false;
    }
    auto *target = static_cast<wchar_t *>(GlobalLock(memory));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, target);
    GlobalUnlock(memory);
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
        GlobalFree(memory);
        return false;
    }
    return true;
}

} // namespace

class TWindowsClipboardTest : public QObject {
    Q_OBJECT

private slots:
    void copyPutsTextAndHintsOnTheWindowsClipboard_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("numbers");
        QTest::addColumn<bool>("symbols");
        QTest::newRow("the defaults") << 12 << false << false;
        QTest::newRow("longest, every class") << 60 << true << true;
    }

    void copyPutsTextAndHintsOnTheWindowsClipboard()
    {
        QFETCH(int, length);
        QFETCH(bool, numbers);
        QFETCH(bool, symbols);
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows"));

        // Something of another program's first, so a stale read cannot pass.
        QVERIFY(PutForeignText(L"left by another program"));

        TfrmMain form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.edtCharacterCount->setValue(length);
        form.chkNumbers->setChecked(numbers);
        form.chkSymbols->setChecked(symbols);
        QTest::mouseClick(form.btnGeneratePassword, Qt::LeftButton);
        const QString password = form.edtPassword->text();
        QCOMPARE(password.size(), length);

        TMessageBoxAnswerer answerer;
        QTest::mouseClick(form.btnCopy, Qt::LeftButton);
        QCOMPARE(answerer.seen.size(), 1);

        const TOpenClipboard clipboard;
        QVERIFY(clipboard.IsOpen());
        const std::optional<QByteArray> text = Read(CF_UNICODETEXT);
        QVERIFY2(text.has_value(), "no CF_UNICODETEXT");
        // UTF-16 up to the terminating null; the block may be larger than the text.
        const QString unicode =
            QString::fromWCharArray(reinterpret_cast<const wchar_t *>(text->constData()));
        QCOMPARE(unicode, password);

        for (const SecretDataCheck::TExpectedHint &hint :
             SecretDataCheck::ExpectedHints(SecretClipboard::TPlatform::Windows)) {
            const UINT format =
                RegisterClipboardFormatW(reinterpret_cast<LPCWSTR>(hint.Format.utf16()));
            QVERIFY(format != 0);
            const std::optional<QByteArray> value = Read(format);
            QVERIFY2(value.has_value(), qPrintable(hint.Format + QStringLiteral(" is missing")));
            if (hint.Value) {
                // Windows may round a block up; the DWORD is at its start.
                QVERIFY2(value->size() >= hint.Value->size() &&
                             value->first(hint.Value->size()) == *hint.Value,
                         qPrintable(hint.Format + QStringLiteral(" holds 0x") +
                                    QString::fromLatin1(value->toHex())));
            } else {
                QVERIFY2(!value->isEmpty(), qPrintable(hint.Format + QStringLiteral(" is empty")));
            }
        }
    }
};

QTEST_MAIN(TWindowsClipboardTest)
#include "WindowsClipboardTest.moc"
