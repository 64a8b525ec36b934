// SPDX-License-Identifier: MIT
// The frame as the toolkit knows it before the window is shown, where no code of our own asks the
// window system (macOS).
#include "WindowPlacement.h"

#include <QWidget>
#include <QWindow>

QMargins WindowPlacement::FrameBeforeShown(QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}
