// SPDX-License-Identifier: MIT
#include "AccessibilityStatus.h"

// Windows and macOS ask the program for its accessible objects when an assistive tool wants
// them, whenever it starts: nothing to follow.
void AccessibilityStatus::Follow(QObject * /*owner*/) {}
