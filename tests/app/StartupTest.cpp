// SPDX-License-Identifier: MIT
// The program's own start-up, run through to its window: what the application has once the
// window is on the screen, beyond the window itself.

#include "Startup.h"
#include "FormMain.h"
#include "MessageBoxAnswerer.h"
#include "StoredPictures.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QHelpEvent>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>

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

// "family, N px" of a font as it is drawn, for messages that say which font was met.
QString Described(const QFont &font)
{
    const QFontInfo info(font);
    return QStringLiteral("%1, %2 px").arg(info.family()).arg(info.pixelSize());
}

} // namespace

class TStartupTest : public QObject {
    Q_OBJECT

public:
    explicit TStartupTest(TfrmMain &form) : form_(form) {}

private slots:
    // First, before anything in this process reads a picture another way: drawing the window
    // and giving it its icon load no image-format plugin (each is a library and its memory at
    // start-up, for pictures whose format is known).
    void startUpLoadsNoImageFormatPlugin()
    {
#ifdef Q_OS_LINUX
        static_cast<void>(form_.grab());
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QList<QByteArray> mapped = maps.readAll().split('\n');
        QVERIFY(mapped.size() > 1);
        for (const QByteArray &line : mapped) {
            QVERIFY2(!line.contains("/imageformats/"), line.constData());
        }
#else
        QSKIP("reads /proc/self/maps");
#endif
    }

    // The message box and the tooltip are drawn in the window's font.
    void boxAndTooltipShareTheWindowsFont()
    {
        const QFont windowFont = form_.font();
        QCOMPARE(Described(QApplication::font()), Described(windowFont));

        QTest::mouseClick(form_.btnGeneratePassword, Qt::LeftButton);
        const QPoint inside = form_.edtPassword->rect().center();
        QHelpEvent hover(QEvent::ToolTip, inside, form_.edtPassword->mapToGlobal(inside));
        QApplication::sendEvent(form_.edtPassword, &hover);
        QWidget *tip = nullptr;
        QTRY_VERIFY((tip = VisibleToolTip()) != nullptr);
        QCOMPARE(Described(tip->font()), Described(windowFont));
        QCOMPARE(tip->font().key(), windowFont.key());

        QString boxFont;
        QString boxTextFont;
        TMessageBoxAnswerer answerer;
        answerer.whileOpen = [&](QMessageBox *box) {
            boxFont = box->font().key();
            const auto *text = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            boxTextFont = text != nullptr ? text->font().key() : QString();
        };
        QTest::mouseClick(form_.btnCopy, Qt::LeftButton);
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(boxFont, windowFont.key());
        QCOMPARE(boxTextFont, windowFont.key());
    }

    // The window's outer rectangle, its frame included, stands in the middle of the screen's work
    // area: on the Windows platform as the system itself reports the two, elsewhere as the
    // toolkit knows them (with no frame known before the window is shown, the client area).
    void frameIsCentredOnTheWorkArea()
    {
        QRect frame = form_.frameGeometry();
        QRect area = form_.screen()->availableGeometry();
#ifdef Q_OS_WIN
        if (QGuiApplication::platformName() == QLatin1String("windows")) {
            const auto window = reinterpret_cast<HWND>(form_.winId());
            RECT outer{};
            RECT client{};
            RECT work{};
            QVERIFY(GetWindowRect(window, &outer));
            QVERIFY(GetClientRect(window, &client));
            QVERIFY(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
            frame = QRect(QPoint(outer.left, outer.top), QPoint(outer.right - 1, outer.bottom - 1));
            area = QRect(QPoint(work.left, work.top), QPoint(work.right - 1, work.bottom - 1));
            // The system draws a caption: the frame is taller than the client area.
            QVERIFY2(frame.height() > client.bottom - client.top,
                     qPrintable(QString::number(frame.height())));
        }
#endif
        // Within a pixel: an odd difference of sizes has no exact middle.
        const QPoint offset = (frame.topLeft() - area.topLeft()) * 2 +
                              QPoint(frame.width() - area.width(), frame.height() - area.height());
        QVERIFY2(std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1,
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 in %5,%6 %7x%8")
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(frame.width())
                                .arg(frame.height())
                                .arg(area.x())
                                .arg(area.y())
                                .arg(area.width())
                                .arg(area.height())));
    }

    // The window's icon holds the undecoded images, pixel for pixel the rendered PNGs, from 16
    // up to the first that covers 128 device pixels.
    void windowIconMatchesTheRenderedPictures()
    {
        const QIcon icon = QApplication::windowIcon();
        QList<int> sizes;
        for (const QSize &size : icon.availableSizes()) {
            QCOMPARE(size.width(), size.height());
            sizes.append(size.width());
        }
        std::sort(sizes.begin(), sizes.end());
        QVERIFY2(!sizes.isEmpty() && sizes.first() == 16 && sizes.last() >= 128 &&
                     sizes.last() < 256 * form_.devicePixelRatioF(),
                 qPrintable(QStringLiteral("%1 images").arg(sizes.size())));
        // Compared as the icon's pixmaps hold them, premultiplied.
        for (const int size : std::as_const(sizes)) {
            const QImage shown = icon.pixmap(QSize(size, size), 1.0)
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QImage rendered =
                StoredPictures::ReadPng(
                    QStringLiteral(QUORVANE_ICON_DIR "/quorvane-%1.png").arg(size))
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY2(!rendered.isNull(), qPrintable(QString::number(size)));
            QCOMPARE(shown, rendered);
        }
    }

private:
    TfrmMain &form_;
};

int main(int argc, char **argv)
{
    int status = 1;
    const std::function<void(TfrmMain &)> whenShown = [&](TfrmMain &form) {
        TStartupTest test(form);
        status = QTest::qExec(&test, argc, argv);
        form.close();
    };
    const int loop = RunQuorvane(argc, argv, whenShown);
    return status != 0 ? status : loop;
}

#include "StartupTest.moc"
