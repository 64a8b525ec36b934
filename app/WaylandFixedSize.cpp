// SPDX-License-Identifier: MIT
#include "WaylandFixedSize.h"

#include <QtGlobal>

// What this works around, in Qt's Wayland plugin (qtwayland), as found in Qt 6.4 and still in
// the later Qt 6 sources read; no Qt bug report is known for it:
// - QWaylandWindow::setGeometry_helper (src/client/qwaylandwindow.cpp) cuts every size the
//   compositor configures to the window's minimum and maximum size, so that a window of fixed
//   size answers a maximized or full-screen configure with its own size and the compositor ends
//   the connection (weston: "xdg_surface geometry ... does not match the configured maximized
//   state").
// - With the bounds taken off, QWaylandXdgSurface::Toplevel::applyConfigure
//   (src/plugins/shellintegration/xdg-shell/qwaylandxdgshell.cpp) takes whatever size a
//   configure in no state suggests, or the frame it kept from before a maximize, rounded in Qt's
//   scaled units.
// - QWaylandXdgSurface::setSizeHints (the same file) gives the bounds without the title bar and
//   border Qt draws, where the protocol's sizes take them in.
// Qt 6.4 is the oldest Qt this program builds with; a Qt 7 must be checked again, with the
// Wayland tests (tests/system/check-wayland*.sh), which fail without this.
#if defined(QUORVANE_WAYLAND) && QT_VERSION < QT_VERSION_CHECK(7, 0, 0)

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QWindow>
#include <private/qhighdpiscaling_p.h>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>

#include <xdg-shell-client-protocol.h>

namespace {

// Where a watched window keeps its fixed size once its handle's bounds are gone.
constexpr const char *kFixedSize = "quorvaneFixedSize";

// The compositor decides the size in these states, and the window must take it.
constexpr Qt::WindowStates kSizedByCompositor = Qt::WindowMaximized | Qt::WindowFullScreen;

class TWaylandFixedSize : public QObject {
public:
    explicit TWaylandFixedSize(QObject *parent) : QObject(parent) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Expose) {
            return false;
        }
        auto *window = qobject_cast<QWindow *>(watched);
        if (window == nullptr) {
            return false;
        }
        if (event->type() == QEvent::Show) {
            Unbound(*window);
            return false;
        }
        if (!window->isExposed()) {
            return false;
        }
        if (BackToFixedSize(*window)) {
            // This exposure would paint and commit the size just left; the one the resize
            // brings follows at once.
            return true;
        }
        TellFixedSize(*window);
        return false;
    }

private:
    // Sent just before the window reaches the compositor: its bounds still hold the fixed size
    // the widget gave it, and no hint has gone out yet. The widget keeps its own bounds.
    static void Unbound(QWindow &window)
    {
        const QSize minimum = window.minimumSize();
        if (minimum != window.maximumSize() || minimum.isEmpty() || window.handle() == nullptr) {
            return;
        }
        window.setProperty(kFixedSize, minimum);
        window.setMinimumSize(QSize(0, 0));
        window.setMaximumSize(QSize(QWINDOWSIZE_MAX, QWINDOWSIZE_MAX));
    }

    // After a configure that leaves the size to the window (neither state above), Qt
    // takes the size the compositor suggests, or the one it kept from before a maximize or
    // full screen: KWin suggests the window less its title bar after full screen, a
    // compositor that starts drawing the decoration after the first configure suggests the
    // window without it, and under a scale factor of Qt's own the kept size is rounded a
    // pixel or two larger. The window is its fixed size again, in the compositor's units.
    // Returns whether it had to be resized.
    static bool BackToFixedSize(QWindow &window)
    {
        const QSize fixed = window.property(kFixedSize).toSize();
        const QPlatformWindow *platformWindow = window.handle();
        if (fixed.isEmpty() || platformWindow == nullptr ||
            (window.windowStates() & kSizedByCompositor) != 0 ||
            platformWindow->geometry().size() == QHighDpi::toNativePixels(fixed, &window)) {
            return false;
        }
        window.resize(fixed);
        return true;
    }

    // After every configure the compositor sent (and on the first, when the window appears): the
    // hints as Qt would give them for the fixed size, but in the protocol's window geometry,
    // which takes in the title bar and border Qt draws. They apply with the next commit, which
    // follows the exposure.
    static void TellFixedSize(QWindow &window)
    {
        const QSize fixed = window.property(kFixedSize).toSize();
        QPlatformWindow *platformWindow = window.handle();
        QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
        if (fixed.isEmpty() || platformWindow == nullptr || native == nullptr) {
            return;
        }
        auto *toplevel =
            static_cast<xdg_toplevel *>(native->nativeResourceForWindow("xdg_toplevel", &window));
        if (toplevel == nullptr) {
            return;
        }
        // The window's own size in the compositor's units (under a scale factor of Qt's own,
        // the fixed size scaled), and the frame around it.
        const QSize hinted =
            QHighDpi::toNativePixels(fixed, &window).grownBy(platformWindow->frameMargins());
        xdg_toplevel_set_min_size(toplevel, hinted.width(), hinted.height());
        xdg_toplevel_set_max_size(toplevel, hinted.width(), hinted.height());
    }
};

} // namespace

void WaylandFixedSize::Install()
{
    auto *application = QCoreApplication::instance();
    if (application == nullptr ||
        !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return;
    }
    application->installEventFilter(new TWaylandFixedSize(application));
}

#else

void WaylandFixedSize::Install() {}

#endif
