// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QWidget;

namespace Accessibility {

// Gives assistive tools (AT-SPI on Linux, UI Automation on Windows) this program's own
// accessible objects: the password field as text they can read but not change, the web link as
// a link they can open, and the announcements of Announce. Once per process, before the window
// is first looked at by an assistive tool; a second call changes nothing.
void InstallFactory();

// Tells a screen reader `message`, as a notification of `window`, without moving the keyboard
// focus. Nothing is sent while no assistive tool listens.
void Announce(QWidget *window, const QString &message);

} // namespace Accessibility
