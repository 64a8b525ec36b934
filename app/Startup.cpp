#include "Startup.h"

#include "Application.h"
#include "FormMain.h"
#include "StoredPictures.h"
#include "StyleManager.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTimer>

namespace {

// The application icon for a window on a screen of `pixelRatio` device pixels per pixel.
//
// Task bars and window switchers show a window's icon at 128 pixels at most, and X11 takes
// every image the icon has when the window is made, so the images beyond the first one that
// covers 128 pixels on this screen are left out: the 256-pixel image alone was three quarters of
// decoding and converting the icon, about a twentieth of the start-up, on a screen of normal
// resolution that never shows it. The Dock on macOS shows the application icon at up to 256
// pixels, so there it has every image.
QIcon ApplicationIcon(qreal pixelRatio)
{
#ifdef Q_OS_MACOS
    constexpr bool allImages = true;
#else
    constexpr bool allImages = false;
#endif
    const qreal largestShown = 128 * pixelRatio;
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QImage image =
            StoredPictures::ReadPng(QStringLiteral(":/icons/quorvane-%1.png").arg(size));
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
    // The result does not matter: without the style the program works in the default look.
    static_cast<void>(TStyleManager::TrySetStyle(QStringLiteral("Carbon"), true));

    TfrmMain frmMain;
    // The icon is given once the window exists, still before it is shown. Given earlier, Qt
    // converts every image of it and hands it to the window system twice while it makes the
    // window; given now, once.
    frmMain.winId();
    TApplication::setWindowIcon(ApplicationIcon(frmMain.devicePixelRatio()));
    frmMain.show();
    if (whenShown) {
        QTimer::singleShot(0, &frmMain, [&frmMain, &whenShown] { whenShown(frmMain); });
    }
    return TApplication::exec();
}
