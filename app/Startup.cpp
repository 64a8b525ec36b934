#include "Startup.h"

#include "Application.h"
#include "FormFont.h"
#include "FormMain.h"
#include "StoredPictures.h"
#include "StyleManager.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QTimer>

namespace {

// The application icon for a window on a screen of `pixelRatio` device pixels per pixel: the
// images up to the first that covers the 128 pixels task bars show at most (every image on
// macOS, whose Dock shows up to 256). Those up to 128 pixels are stored undecoded, so giving the
// icon before the window is shown costs no decoding; the 256-pixel one, for high resolutions
// and macOS only, is a PNG so as not to weigh on every start (bench/README.md).
QIcon ApplicationIcon(qreal pixelRatio)
{
#ifdef Q_OS_MACOS
    constexpr bool allImages = true;
#else
    constexpr bool allImages = false;
#endif
    constexpr int kLargestUndecoded = 128;
    const qreal largestShown = 128 * pixelRatio;
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QImage image =
            size <= kLargestUndecoded
                ? StoredPictures::ReadRgba(QStringLiteral(":/icons/quorvane-%1.rgba").arg(size),
                                           QSize(size, size))
                : StoredPictures::ReadPng(QStringLiteral(":/icons/quorvane-%1.png").arg(size));
        if (!image.isNull()) {
            icon.addPixmap(QPixmap::fromImage(image));
        }
        if (!allImages && size >= largestShown) {
            break;
        }
    }
    return icon;
}

} // namespace

int RunQuorvane(int &argc, char **argv, const std::function<void(TfrmMain &)> &whenShown)
{
    TApplication application(argc, argv);

    TApplication::setApplicationName(QStringLiteral("Quorvane"));
    TApplication::setApplicationDisplayName(QStringLiteral("Quorvane"));
    TApplication::setApplicationVersion(QStringLiteral(QUORVANE_VERSION));
    // Ties the window to its menu entry and icon on Wayland and in docks.
    TApplication::setDesktopFileName(QStringLiteral("org.quorvane.Quorvane"));
    // Before any window: the message box and the tooltips then share the form's font.
    TApplication::setFont(FormFont::Font());
    // The result does not matter: without the style the program works in the default look.
    static_cast<void>(TStyleManager::TrySetStyle(QStringLiteral("Carbon"), true));

    TfrmMain frmMain;
    // Once the window exists and before it is shown: given earlier, the icon would reach the
    // window system twice (bench/README.md).
    frmMain.winId();
    TApplication::setWindowIcon(ApplicationIcon(frmMain.devicePixelRatio()));
    frmMain.show();
    if (whenShown) {
        QTimer::singleShot(0, &frmMain, [&frmMain, &whenShown] { whenShown(frmMain); });
    }
    return TApplication::exec();
}
