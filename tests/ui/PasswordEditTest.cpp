// SPDX-License-Identifier: MIT
#include "PasswordEdit.h"
#include "SecretDataCheck.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>
#include <memory>

// QLineEdit's own copy, cut and menu, which copy unmarked, are out of reach through the field.
template <typename T>
concept CanCopy = requires(T &edit)
{
    edit.copy();
};
template <typename T>
concept CanCut = requires(T &edit)
{
    edit.cut();
};
template <typename T>
concept CanMakeStandardMenu = requires(T &edit)
{
    edit.createStandardContextMenu();
};
static_assert(CanCopy<QLineEdit> && CanCut<QLineEdit> && CanMakeStandardMenu<QLineEdit>);
static_assert(!CanCopy<TPasswordEdit> && !CanCut<TPasswordEdit> &&
              !CanMakeStandardMenu<TPasswordEdit>);

namespace {

const QString kPassword = QStringLiteral("Tr0ub4dor&3");
const QString kBefore = QStringLiteral("before");

// The entry of the field's menu whose caption (ahead of the shortcut text) is `caption`.
QAction *MenuAction(const QMenu *menu, const QString &caption)
{
    for (QAction *action : menu->actions()) {
        if (action->text().section(QLatin1Char('\t'), 0, 0) == caption) {
            return action;
        }
    }
    return nullptr;
}

// One row per key binding the platform has for `key`; a platform without one adds no row.
void AddKeyRows(QKeySequence::StandardKey key, const char *name,
                const std::function<void(const char *, const QKeySequence &)> &addRow)
{
    for (const QKeySequence &binding : QKeySequence::keyBindings(key)) {
        const QByteArray row = QByteArray(name) + ' ' + binding.toString().toUtf8();
        addRow(row.constData(), binding);
    }
}

} // namespace

class TPasswordEditTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> window_;
    TPasswordEdit *edit_ = nullptr;
    QClipboard *clipboard_ = nullptr;

    void VerifySecret(QClipboard::Mode mode, const QString &text)
    {
        const QString problem = SecretDataCheck::Problem(clipboard_->mimeData(mode), text);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

private slots:
    // A shown window with the read-only field holding a password, and a clipboard holding
    // something else.
    void init()
    {
        window_ = std::make_unique<QWidget>();
        edit_ = new TPasswordEdit(window_.get());
        auto *layout = new QVBoxLayout(window_.get());
        layout->addWidget(edit_);
        edit_->setReadOnly(true);
        edit_->setText(kPassword);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        edit_->setFocus();
        clipboard_ = QGuiApplication::clipboard();
        clipboard_->setText(kBefore);
    }

    void cleanup()
    {
        window_.reset();
        clipboard_->clear();
    }

    void copyKeys_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected"); // null: the clipboard keeps what it had
        AddKeyRows(QKeySequence::Copy, "part,", [](const char *row, const QKeySequence &keys) {
            QTest::newRow(row) << keys << 2 << 5 << QStringLiteral("0ub4d");
        });
        AddKeyRows(QKeySequence::Copy, "all,", [](const char *row, const QKeySequence &keys) {
            QTest::newRow(row) << keys << 0 << 11 << kPassword;
        });
        AddKeyRows(QKeySequence::Copy, "nothing,", [](const char *row, const QKeySequence &keys) {
            QTest::newRow(row) << keys << 4 << 0 << QString();
        });
    }

    void copyKeys()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, expected);
        edit_->setSelection(start, length);

        QTest::keySequence(edit_, keys);

        if (expected.isNull()) {
            QCOMPARE(clipboard_->text(), kBefore);
        } else {
            VerifySecret(QClipboard::Clipboard, expected);
        }
        QCOMPARE(edit_->text(), kPassword);
        QCOMPARE(edit_->selectionStart(), length > 0 ? start : -1);
        QVERIFY(edit_->isReadOnly());
    }

    // The menu a right click opens, answered by clicking its Copy.
    void contextMenuCopy_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected"); // null: Copy is disabled
        QTest::newRow("part") << 2 << 5 << QStringLiteral("0ub4d");
        QTest::newRow("all") << 0 << 11 << kPassword;
        QTest::newRow("nothing") << 4 << 0 << QString();
    }

    void contextMenuCopy()
    {
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, expected);
        edit_->setSelection(start, length);

        QTest::mouseClick(window_->windowHandle(), Qt::RightButton, {},
                          edit_->mapTo(window_.get(), edit_->rect().center()));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            QFAIL("a right click opens no menu");
        }
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QAction *copy = MenuAction(menu, QStringLiteral("&Copy"));
        if (copy == nullptr) {
            QFAIL("the menu has no Copy");
        }
        QCOMPARE(MenuAction(menu, QStringLiteral("Cu&t")), nullptr);
        QCOMPARE(copy->isEnabled(), !expected.isNull());

        if (expected.isNull()) {
            menu->close();
            QCOMPARE(clipboard_->text(), kBefore);
        } else {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copy).center());
            QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
            VerifySecret(QClipboard::Clipboard, expected);
        }
        QCOMPARE(edit_->text(), kPassword);
    }

    // A field that can be edited: the keys and the menu entries that cut or delete into the
    // clipboard mark it too, and a read-only field keeps both its text and the clipboard.
    void cutting_data()
    {
        QTest::addColumn<QKeySequence>("keys"); // empty: the menu's Cut
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("copied"); // null: the clipboard keeps what it had
        QTest::addColumn<QString>("left");
        QTest::newRow("menu Cut") << QKeySequence() << false << 2 << 5 << QStringLiteral("0ub4d")
                                  << QStringLiteral("Tror&3");
        AddKeyRows(QKeySequence::Cut, "cut", [](const char *row, const QKeySequence &keys) {
            QTest::newRow(row) << keys << false << 2 << 5 << QStringLiteral("0ub4d")
                               << QStringLiteral("Tror&3");
        });
        AddKeyRows(QKeySequence::Cut, "read-only cut",
                   [](const char *row, const QKeySequence &keys) {
                       QTest::newRow(row) << keys << true << 2 << 5 << QString() << kPassword;
                   });
        AddKeyRows(QKeySequence::DeleteEndOfLine, "delete to end",
                   [](const char *row, const QKeySequence &keys) {
                       QTest::newRow(row) << keys << false << 4 << 0 << QStringLiteral("b4dor&3")
                                          << QStringLiteral("Tr0u");
                   });
        AddKeyRows(QKeySequence::DeleteCompleteLine, "delete line",
                   [](const char *row, const QKeySequence &keys) {
                       QTest::newRow(row) << keys << false << 4 << 0 << kPassword << QString();
                   });
    }

    void cutting()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(bool, readOnly);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, copied);
        QFETCH(QString, left);
        edit_->setReadOnly(readOnly);
        edit_->setCursorPosition(start);
        edit_->setSelection(start, length);

        if (keys.isEmpty()) {
            const std::unique_ptr<QMenu> menu(edit_->CreateContextMenu());
            QAction *cut = MenuAction(menu.get(), QStringLiteral("Cu&t"));
            if (cut == nullptr) {
                QFAIL("the menu has no Cut");
            }
            QVERIFY(cut->isEnabled());
            cut->trigger();
        } else {
            QTest::keySequence(edit_, keys);
        }

        if (copied.isNull()) {
            QCOMPARE(clipboard_->text(), kBefore);
        } else {
            VerifySecret(QClipboard::Clipboard, copied);
        }
        QCOMPARE(edit_->text(), left);
    }

    // Selecting fills the selection clipboard of X11 and Wayland; there it is marked as well,
    // and the clipboard itself stays as it was.
    void selectionClipboard_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QString>("selected");
        QTest::newRow("mouse drag") << "drag" << kPassword;
        QTest::newRow("double click") << "double click" << QStringLiteral("Tr0ub4dor");
        QTest::newRow("shift+end") << "shift+end" << kPassword;
        QTest::newRow("select all key") << "select all" << kPassword;
    }

    void selectionClipboard()
    {
        if (!clipboard_->supportsSelection()) {
            QSKIP("This platform has no selection clipboard");
        }
        QFETCH(QString, gesture);
        QFETCH(QString, selected);
        clipboard_->setText(kBefore, QClipboard::Selection);
        edit_->setCursorPosition(0);
        // Through the window, as the system delivers them: a double click is press, release,
        // press, release there.
        QWindow *handle = window_->windowHandle();
        const auto at = [this](int x) {
            return edit_->mapTo(window_.get(), QPoint(x, edit_->height() / 2));
        };

        if (gesture == "drag") {
            QTest::mousePress(handle, Qt::LeftButton, {}, at(1));
            QTest::mouseMove(handle, at(edit_->width() - 1));
            QTest::mouseRelease(handle, Qt::LeftButton, {}, at(edit_->width() - 1));
        } else if (gesture == "double click") {
            QTest::mouseDClick(handle, Qt::LeftButton, {}, at(8));
        } else if (gesture == "shift+end") {
            QTest::keyClick(edit_, Qt::Key_End, Qt::ShiftModifier);
        } else {
            QTest::keySequence(edit_, QKeySequence::SelectAll);
        }

        QCOMPARE(edit_->selectedText(), selected);
        VerifySecret(QClipboard::Selection, selected);
        QCOMPARE(clipboard_->text(QClipboard::Clipboard), kBefore);
    }

    // The window's Copy selects the whole text first; with nothing selected (an empty field)
    // the clipboard keeps what it held.
    void copySelection_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all") << 0 << 11 << kPassword;
        QTest::newRow("part") << 2 << 5 << QStringLiteral("0ub4d");
        QTest::newRow("nothing") << 4 << 0 << QString();
    }

    void copySelection()
    {
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, expected);
        edit_->setSelection(start, length);

        edit_->CopySelection();

        if (expected.isEmpty()) {
            QCOMPARE(clipboard_->text(QClipboard::Clipboard), kBefore);
        } else {
            VerifySecret(QClipboard::Clipboard, expected);
        }
        QCOMPARE(edit_->text(), kPassword);
    }
};

QTEST_MAIN(TPasswordEditTest)
#include "PasswordEditTest.moc"
