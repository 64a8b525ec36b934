// SPDX-License-Identifier: MIT
#pragma once

class QUrl;

// Opens web addresses (http and https) for every link of the window: once Install has run,
// QDesktopServices::openUrl hands them to the program's own opener where the platform needs
// one. The browser it starts gets back what the program changed for itself
// (UserEnvironment), and opening one makes nothing in the user's folders.
namespace LinkOpener {

// Installs the opener for the rest of the run; after the application object exists. The
// toolkit's own would, on Linux and the BSDs, look for a runtime folder (and make one) and start
// the browser with the program's own core file limit and environment, and on Windows with the
// program's own error mode; elsewhere it stays.
void Install();

namespace Detail {
// Opens `url` the platform's way, with the user's settings (LinkOpener.cpp's receiver calls it).
void Open(const QUrl &url);
} // namespace Detail

} // namespace LinkOpener
