// SPDX-License-Identifier: MIT
// The frame on Windows, as the system reports it for the window made but not yet shown: the
// window rectangle, caption and borders included (the invisible resizing borders too, as the
// system counts them), around the client area. Centring that outer rectangle on the work area
// is what the system's own dialogs and the classic form frameworks do.
#include "WindowPlacement.h"

#include <QWidget>

#include <windows.h>

QMargins WindowPlacement::FrameBeforeShown(QWidget &window)
{
    const auto handle = reinterpret_cast<HWND>(window.winId());
    RECT outer{};
    RECT client{};
    POINT origin{};
    if (!GetWindowRect(handle, &outer) || !GetClientRect(handle, &client) ||
        !ClientToScreen(handle, &origin)) {
        return {};
    }
    const qreal ratio = window.devicePixelRatioF();
    const auto scaled = [ratio](LONG side) { return qRound(static_cast<qreal>(side) / ratio); };
    const QMargins frame(scaled(origin.x - outer.left), scaled(origin.y - outer.top),
                         scaled(outer.right - (origin.x + client.right)),
                         scaled(outer.bottom - (origin.y + client.bottom)));
    const bool plausible =
        frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
    return plausible ? frame : QMargins();
}
