// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>

class QWidget;

namespace WindowPlacement {

// Centres a top-level window that exists (winId) but is not shown yet on the available area of
// its screen: its frame, where the window system tells the frame's size before the window is
// shown, else its client area.
void CentreOnScreen(QWidget &window);

// The frame's width on each side of the client area that `window` will have once shown, or no
// margins where the window system does not tell it in advance. Made for each platform.
QMargins FrameBeforeShown(QWidget &window);

} // namespace WindowPlacement
