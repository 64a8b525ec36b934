// SPDX-License-Identifier: MIT
// The frame on X11, where the window manager draws it: the window asks for its frame extents
// before it is mapped (_NET_REQUEST_FRAME_EXTENTS, Extended Window Manager Hints), and a window
// manager that supports the request sets _NET_FRAME_EXTENTS on it at once. Elsewhere (Wayland,
// no window manager, one that does not answer) there are no margins to go by.
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace {

// Reads a 32-bit property of `window`; the value is freed by the caller with XFree. Returns the
// number of items, 0 when the property is missing or of another type.
unsigned long ReadProperty(Display *display, Window window, Atom property, Atom type,
                           unsigned char **value)
{
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    *value = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format,
                           &items, &remaining, value) != Success) {
        return 0;
    }
    if (actualType != type || format != 32) {
        if (*value != nullptr) {
            XFree(*value);
            *value = nullptr;
        }
        return 0;
    }
    return items;
}

bool WindowManagerSupports(Display *display, Window root, Atom feature)
{
    unsigned char *value = nullptr;
    const unsigned long count =
        ReadProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", False), XA_ATOM, &value);
    bool found = false;
    // Format-32 properties come as longs, whatever their size on the wire.
    const auto *atoms = reinterpret_cast<const Atom *>(value);
    for (unsigned long i = 0; i < count && !found; ++i) {
        found = atoms[i] == feature;
    }
    if (value != nullptr) {
        XFree(value);
    }
    return found;
}

} // namespace

QMargins WindowPlacement::FrameBeforeShown(QWidget &window)
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display *display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr) {
        return {};
    }
    const auto id = static_cast<Window>(window.winId());
    const Window root = DefaultRootWindow(display);
    const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    if (!WindowManagerSupports(display, root, request)) {
        return {};
    }

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = request;
    event.xclient.format = 32;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);

    // The window manager answers within milliseconds; one that is busy or broken must not hold
    // the window back for long, and then the client area is centred instead.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(300);
    do {
        unsigned char *value = nullptr;
        if (ReadProperty(display, id, extents, XA_CARDINAL, &value) == 4) {
            const auto *sides = reinterpret_cast<const long *>(value); // left, right, top, bottom
            const qreal ratio = window.devicePixelRatioF();
            const auto scaled = [ratio](long side) {
                return qRound(static_cast<qreal>(side) / ratio);
            };
            const QMargins frame(scaled(sides[0]), scaled(sides[2]), scaled(sides[1]),
                                 scaled(sides[3]));
            XFree(value);
            const bool plausible =
                frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
            return plausible ? frame : QMargins();
        }
        if (value != nullptr) {
            XFree(value);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (Clock::now() < deadline);
    return {};
}
