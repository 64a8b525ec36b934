#include "Startup.h"

#include "Application.h"
#include "FormMain.h"
#include "StyleManager.h"

#include <QFile>
#include <QIcon>
#include <QTimer>

int RunQuorvane(int &argc, char **argv, const std::function<void(TfrmMain &)> &whenShown)
{
    TApplication application(argc, argv);

    TApplication::setApplicationName(QStringLiteral("Quorvane"));
    TApplication::setApplicationDisplayName(QStringLiteral("Quorvane"));
    TApplication::setApplicationVersion(QStringLiteral(QUORVANE_VERSION));
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral(":/icons/quorvane-%1.png").arg(size);
        if (QFile::exists(file)) {
            icon.addFile(file, QSize(size, size));
        }
    }
    TApplication::setWindowIcon(icon);

    // The result does not matter: without the style the program works in the default look.
    static_cast<void>(TStyleManager::TrySetStyle(QStringLiteral("Carbon"), true));

    TfrmMain frmMain;
    frmMain.show();
    if (whenShown) {
        QTimer::singleShot(0, &frmMain, [&frmMain, &whenShown] { whenShown(frmMain); });
    }
    return TApplication::exec();
}
