// SPDX-License-Identifier: MIT
#include "WaylandFixedSize.h"

#ifdef QUORVANE_WAYLAND

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>

#include <xdg-shell-client-protocol.h>

namespace {

// Where a watched window keeps its fixed size once its handle's bounds are gone.
constexpr const char *kFixedSize = "quorvaneFixedSize";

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
        } else if (window->isExposed()) {
            TellFixedSize(*window);
        }
        return false;
    }

private:
    // Sent just before the window reaches the compositor: its bounds still hold the fixed size
    // the widget gave it, and no hint has gone out yet. The widget keeps its own bounds.
    //
    // Not under a scale factor of Qt's own (QT_SCALE_FACTOR): Qt 6.4 then keeps the size to
    // restore after each configure from its frame rounded in scaled units, a pixel or two larger
    // each time, and only the bounds hold the window at its size there.
    static void Unbound(QWindow &window)
    {
        const QSize minimum = window.minimumSize();
        const QPlatformWindow *platformWindow = window.handle();
        if (minimum != window.maximumSize() || minimum.isEmpty() || platformWindow == nullptr ||
            !qFuzzyCompare(window.devicePixelRatio(), platformWindow->devicePixelRatio())) {
            return;
        }
        window.setProperty(kFixedSize, minimum);
        window.setMinimumSize(QSize(0, 0));
        window.setMaximumSize(QSize(QWINDOWSIZE_MAX, QWINDOWSIZE_MAX));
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
        // The window's own size (the platform window's units are the same, Unbound makes sure),
        // and the frame around it.
        const QSize hinted = fixed.grownBy(platformWindow->frameMargins());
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
