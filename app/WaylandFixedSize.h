// SPDX-License-Identifier: MIT
#pragma once

// Fixed-size windows (equal minimum and maximum size: the main window, the message box) on a
// Wayland compositor. Equal bounds are only a hint there: the compositor may still make such a
// window maximized, full screen or tiled (a title-bar button Qt draws itself, a key binding, a
// tiling layout) and then decides its size, and a client that answers with another size is
// disconnected. Qt's Wayland plugin cuts every configured size down to the window's bounds, so
// the window would answer with its fixed size and the program would end.
//
// Installed, it takes the bounds off each such window's handle when it is shown, so that the
// window takes whatever size the compositor sets when maximized or full screen (the widget's
// controls stay where they are and the rest is the window's background); after a configure in
// neither state it makes the window its fixed size again, whatever size the compositor
// suggests. A tiled window counts as neither: Qt 6.4 keeps the tiled states inside its plugin,
// and a tiling compositor (sway) shows a window smaller than its tile in the tile's middle. It
// tells the compositor the fixed size itself, frame included, as the minimum and maximum, so
// that a compositor that resizes or decorates by those hints still keeps the window at its size
// and offers no maximize. All of it at any scale factor of Qt's own (QT_SCALE_FACTOR). On any
// other platform, or with a Qt not known to need it, it does nothing.
namespace WaylandFixedSize {

// Starts watching the application's windows, for the rest of the application's life. Needs the
// application object; does nothing unless the platform is Wayland.
void Install();

} // namespace WaylandFixedSize
