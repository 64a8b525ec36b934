// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>

class QScreen;
class QWidget;

namespace WindowPlacement {

// Centres a top-level window that exists (winId) but is not shown yet on the available area of
// `screen` (by default its own): its frame, where the window system tells the frame's size
// before the window is shown, else its client area.
void CentreOnScreen(QWidget &window, const QScreen *screen = nullptr);

// The frame's width on each side of the client area that `window` will have once shown, or no
// margins where the window system does not tell it in advance. Made for each platform.
QMargins FrameBeforeShown(QWidget &window);

} // namespace WindowPlacement
