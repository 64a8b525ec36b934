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

QIcon ApplicationIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QImage image =
            StoredPictures::ReadPng(QStringLiteral(":/icons/quorvane-%1.png").arg(size));
        if (!image.isNull()) {
            icon.addPixmap(QPixmap::fromImage(image));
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
    // The result does not matter: without the style the program works in the default look.
    static_cast<void>(TStyleManager::TrySetStyle(QStringLiteral("Carbon"), true));

    TfrmMain frmMain;
    // The icon is given once the window exists, still before it is shown. Given earlier, Qt
    // converts every image of it and hands it to the window system twice while it makes the
    // window; given now, once.
    frmMain.winId();
    TApplication::setWindowIcon(ApplicationIcon());
    frmMain.show();
    if (whenShown) {
        QTimer::singleShot(0, &frmMain, [&frmMain, &whenShown] { whenShown(frmMain); });
    }
    return TApplication::exec();
}
