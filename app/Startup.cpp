// SPDX-License-Identifier: MIT
#include "Startup.h"

#include "AccessibilityStatus.h"
#include "Application.h"
#include "FormFont.h"
#include "FormMain.h"
#include "ProcessGuard.h"
#include "StoredPictures.h"
#include "StyleManager.h"
#include "WaylandFixedSize.h"
#include "WindowPlacement.h"

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <sys/stat.h>
#include <unistd.h>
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
// ("disabled:"); accessibility loses nothing. With a bus present nothing changes.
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

// True while the application object starts with no usable runtime folder (TRuntimeFolderAside).
std::atomic<bool> runtimeFolderIsAside{false};

// A runtime folder Qt takes as it is: a folder, not a link, of our user, open to nobody else.
bool IsUsableRuntimeFolder(const QByteArray &path)
{
    struct stat folder = {};
    return path.startsWith('/') && lstat(path.constData(), &folder) == 0 &&
           S_ISDIR(folder.st_mode) && folder.st_uid == geteuid() && (folder.st_mode & 0777) == 0700;
}

// While the application object starts, Qt 6.4 looks into the runtime folder ($XDG_RUNTIME_DIR)
// for the sign of a Flatpak sandbox. With the variable unset, or naming no usable folder, it
// makes $TMPDIR/runtime-<user> instead and says so on standard error; a folder the variable
// names that does not exist, it makes. The program writes nothing in a normal run, so for that
// start, and only when there is no usable runtime folder, the temporary folder is /dev/null,
// where no folder can be made, a variable that names nothing is set aside, and Qt's words about
// the folder are not passed on. Afterwards the environment is as it was.
class TRuntimeFolderAside {
public:
    TRuntimeFolderAside()
    {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (IsUsableRuntimeFolder(runtime)) {
            return;
        }
        struct stat folder = {};
        setAside_ = !runtime.isEmpty() && lstat(runtime.constData(), &folder) != 0;
        if (setAside_) {
            runtime_ = runtime;
            qunsetenv("XDG_RUNTIME_DIR");
        }
        hadTemporary_ = qEnvironmentVariableIsSet("TMPDIR");
        temporary_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", "/dev/null");
        active_ = true;
        runtimeFolderIsAside = true;
    }
    ~TRuntimeFolderAside() { End(); }
    TRuntimeFolderAside(const TRuntimeFolderAside &) = delete;
    TRuntimeFolderAside &operator=(const TRuntimeFolderAside &) = delete;
    TRuntimeFolderAside(TRuntimeFolderAside &&) = delete;
    TRuntimeFolderAside &operator=(TRuntimeFolderAside &&) = delete;

    // The application object has started: the environment as it was.
    void End()
    {
        if (!active_) {
            return;
        }
        active_ = false;
        runtimeFolderIsAside = false;
        if (hadTemporary_) {
            qputenv("TMPDIR", temporary_);
        } else {
            qunsetenv("TMPDIR");
        }
        if (setAside_) {
            qputenv("XDG_RUNTIME_DIR", runtime_);
        }
    }

    // Whether text is Qt's word about the runtime folder said while it is set aside.
    static bool AboutIt(const QString &text)
    {
        return runtimeFolderIsAside && text.startsWith(QLatin1String("QStandardPaths: "));
    }

private:
    bool active_ = false;
    bool setAside_ = false;
    bool hadTemporary_ = false;
    QByteArray runtime_;
    QByteArray temporary_;
};

#else

void KeepFromStartingBus() {}

// Other systems have no runtime folder to make.
class TRuntimeFolderAside {
public:
    void End() {}
    static bool AboutIt(const QString &) { return false; }
};

#endif

// Until the main window is up, Qt's messages are held back. A fatal one then means the program
// could not start (no display, no platform plugin): that is not a crash, so it ends with the
// reason on one line and status 1, and no crash report. Once the window is up the held messages
// go out as usual, and a fatal message is a crash again.
class TStartupMessages {
public:
    TStartupMessages() : previous_(qInstallMessageHandler(&TStartupMessages::Handle)) {}
    ~TStartupMessages() { Started(); }
    TStartupMessages(const TStartupMessages &) = delete;
    TStartupMessages &operator=(const TStartupMessages &) = delete;
    TStartupMessages(TStartupMessages &&) = delete;
    TStartupMessages &operator=(TStartupMessages &&) = delete;

    // The window is up: the held messages go out, and later ones as if this never was.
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
        qInstallMessageHandler(previous_);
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
        if (TRuntimeFolderAside::AboutIt(text)) {
            return;
        }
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
        const QByteArray line = "quorvane: " + reason.trimmed().toLocal8Bit() + '\n';
        static_cast<void>(std::fputs(line.constData(), stderr));
        static_cast<void>(std::fflush(stderr));
        std::_Exit(1);
    }

    static inline std::mutex mutex_;
    static inline std::vector<THeld> held_;
    static inline bool starting_ = true;
    QtMessageHandler previous_;
};

} // namespace

int RunQuorvane(int &argc, char **argv, const std::function<void(TfrmMain &)> &whenShown)
{
    // Before the window can hold a password: no dump of the process after a fatal fault.
    static_cast<void>(ProcessGuard::TurnOffCoreDumps());
    KeepFromStartingBus();
    TStartupMessages startupMessages;
    TRuntimeFolderAside runtimeFolderAside;
    TApplication application(argc, argv);
    runtimeFolderAside.End();

    TApplication::setApplicationName(QStringLiteral("Quorvane"));
    TApplication::setApplicationDisplayName(QStringLiteral("Quorvane"));
    TApplication::setApplicationVersion(QStringLiteral(QUORVANE_VERSION));
    // Ties the window to its menu entry and icon on Wayland and in docks.
    TApplication::setDesktopFileName(QStringLiteral("org.quorvane.Quorvane"));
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
