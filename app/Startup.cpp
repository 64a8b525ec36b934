// SPDX-License-Identifier: MIT
#include "Startup.h"

#include "AccessibilityStatus.h"
#include "Application.h"
#include "FormFont.h"
#include "FormMain.h"
#include "LinkOpener.h"
#include "ProcessGuard.h"
#include "RuntimeFolderAside.h"
#include "StoredPictures.h"
#include "StyleManager.h"
#include "UserEnvironment.h"
#include "UserText.h"
#include "WaylandFixedSize.h"
#include "WindowPlacement.h"

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <sys/stat.h>
#endif

namespace {

// The application icon for a window on a screen of `pixelRatio` device pixels per pixel: the
// images up to the first that covers the 128 pixels task bars show at most (every image on
// macOS, whose Dock shows up to 256). Those up to 128 pixels are stored undecoded, so giving the
// icon before the window is shown costs no decoding; the 256-pixel one, for high resolutions
// and macOS only, is a PNG so as not to weigh on every start (bench/README.md).
QIcon ApplicationIcon(qreal pixelRatio)
{
#ifdef Q_OS_MACOS
    constexpr bool kAllImages = true;
#else
    constexpr bool kAllImages = false;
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
        if (!kAllImages && size >= largestShown) {
            break;
        }
    }
    return icon;
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)

// Without a session bus, Qt's accessibility bridge asks libdbus for one, and libdbus starts
// dbus-launch to make one: a program started by ours. With no bus address given and no bus at
// the place systemd user sessions put it, there is no bus to find, so the search is turned off
// ("disabled:"); accessibility loses nothing. With a bus present nothing changes. The cause is
// in no Qt version alone: the bridge's DBusConnection constructor
// (src/gui/accessible/linux/dbusconnection.cpp) calls QDBusConnection::sessionBus(), and
// libdbus's autolaunch does the rest; check-session.sh's X11 runs are its test. A program the
// program starts gets the user's own value back (UserEnvironment).
void KeepFromStartingBus()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
        return;
    }
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat bus = {};
    if (!runtime.isEmpty() && stat((runtime + "/bus").constData(), &bus) == 0 &&
        S_ISSOCK(bus.st_mode)) {
        return;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

#else

void KeepFromStartingBus() {}

#endif

// Outside text in a message (DISPLAY in "could not connect to display ...", a file name) with
// the command line's escapes: control characters and bytes that are not UTF-8 as \xNN, so
// that nothing printed can drive the terminal or start a line of its own.
QString Escaped(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return QString::fromStdString(UserText::Escaped(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))));
}

// Until the main window is up, Qt's messages are held back. A fatal one then means the program
// could not start (no display, no platform plugin): that is not a crash, so it ends with the
// reason on one line and status 1, and no crash report. Once the window is up the held messages
// go out as usual, and a fatal message is a crash again. Every message the program prints is
// escaped (Escaped).
class TStartupMessages {
public:
    TStartupMessages() { previous_ = qInstallMessageHandler(&TStartupMessages::Handle); }
    ~TStartupMessages() { Started(); }
    TStartupMessages(const TStartupMessages &) = delete;
    TStartupMessages &operator=(const TStartupMessages &) = delete;
    TStartupMessages(TStartupMessages &&) = delete;
    TStartupMessages &operator=(TStartupMessages &&) = delete;

    // The window is up: the held messages go out, and later ones as they would without this,
    // escaped.
    void Started()
    {
        std::vector<THeld> held;
        {
            const std::lock_guard lock(mutex_);
            if (!starting_) {
                return;
            }
            starting_ = false;
            held.swap(held_);
        }
        // What this replaces is Handle; previous_ stays the handler before it.
        static_cast<void>(qInstallMessageHandler(&TStartupMessages::PassOnEscaped));
        for (const THeld &message : held) {
            const QMessageLogContext context(message.file.constData(), message.line,
                                             message.function.constData(),
                                             message.category.constData());
            qt_message_output(message.type, context, message.text);
        }
    }

private:
    struct THeld {
        QtMsgType type;
        QByteArray file;
        int line;
        QByteArray function;
        QByteArray category;
        QString text;
    };

    static void Handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type != QtFatalMsg) {
            const std::lock_guard lock(mutex_);
            held_.push_back(
                {type, context.file, context.line, context.function, context.category, text});
            return;
        }
        // The first thing Qt complained about names the cause ("could not connect to display
        // :1"); the fatal message itself says only that the start failed.
        QString reason = text.section(QLatin1Char('\n'), 0, 0);
        {
            const std::lock_guard lock(mutex_);
            for (const THeld &message : held_) {
                if (message.type != QtDebugMsg && message.type != QtInfoMsg) {
                    reason = message.text.section(QLatin1Char('\n'), 0, 0);
                    break;
                }
            }
        }
        const QByteArray line = "quorvane: " + Escaped(reason.trimmed()).toLocal8Bit() + '\n';
        static_cast<void>(std::fputs(line.constData(), stderr));
        static_cast<void>(std::fflush(stderr));
        std::_Exit(1);
    }

    // Every later message, as the handler before this one would give it, escaped.
    static void PassOnEscaped(QtMsgType type, const QMessageLogContext &context,
                              const QString &text)
    {
        previous_(type, context, Escaped(text));
    }

    static inline std::mutex mutex_;
    static inline std::vector<THeld> held_;
    static inline bool starting_ = true;
    static inline QtMessageHandler previous_ = nullptr;
};

} // namespace

int RunQuorvane(int &argc, char **argv, const std::function<void(TfrmMain &)> &whenShown)
{
    // Before anything is changed for the program itself: what a program it starts gets back.
    UserEnvironment::Remember();
    // Before the window can hold a password: no dump of the process after a fatal fault.
    static_cast<void>(ProcessGuard::TurnOffCoreDumps());
    KeepFromStartingBus();
    TStartupMessages startupMessages;
    RuntimeFolderAside::Begin();
    TApplication application(argc, argv);
    RuntimeFolderAside::End();

    TApplication::setApplicationName(QStringLiteral("Quorvane"));
    TApplication::setApplicationDisplayName(QStringLiteral("Quorvane"));
    TApplication::setApplicationVersion(QStringLiteral(QUORVANE_VERSION));
    // Ties the window to its menu entry and icon on Wayland and in docks.
    TApplication::setDesktopFileName(QStringLiteral("org.quorvane.Quorvane"));
    // Before any link can be clicked.
    LinkOpener::Install();
    // Before any window is shown: on Wayland the compositor may size even a fixed-size window.
    WaylandFixedSize::Install();
    // The result does not matter: without the style the program works in the default look.
    static_cast<void>(TStyleManager::TrySetStyle(QStringLiteral("Carbon"), true));
    // Before any window, so the message box and the tooltips share the form's font; after the
    // style, because setting a style refills the per-class fonts from the platform (the message
    // box's and the tooltip's on Windows) and only the application font clears them.
    TApplication::setFont(FormFont::Font());

    TfrmMain frmMain;
    // Once the window exists and before it is shown: given earlier, the icon would reach the
    // window system twice (bench/README.md).
    frmMain.winId();
    TApplication::setWindowIcon(ApplicationIcon(frmMain.devicePixelRatio()));
    // The window centres its client area when made; now that it exists, its frame is centred
    // where the window system tells the frame's size before the window is shown.
    WindowPlacement::CentreOnScreen(frmMain);
    frmMain.show();
    AccessibilityStatus::Follow(&frmMain);
    startupMessages.Started();
    if (whenShown) {
        QTimer::singleShot(0, &frmMain, [&frmMain, &whenShown] { whenShown(frmMain); });
    }
    return TApplication::exec();
}
