// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

class TfrmMain;

// Runs the program from the application object to the end of its event loop: core dumps off,
// the title, the window icon, the Carbon style, the main window and the loop. `whenShown`, if
// given, runs once the main window is on the screen (tests drive a whole session through it).
// The crash reporter is installed by the caller, before this.
int RunQuorvane(int &argc, char **argv, const std::function<void(TfrmMain &)> &whenShown = {});
