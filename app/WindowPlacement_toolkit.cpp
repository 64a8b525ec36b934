// SPDX-License-Identifier: MIT
// The frame as the toolkit knows it before the window is shown: on Windows it follows from the
// window's style (the caption and the borders), as the system's own window rectangle does.
#include "WindowPlacement.h"

#include <QWidget>
#include <QWindow>

QMargins WindowPlacement::FrameBeforeShown(QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}
