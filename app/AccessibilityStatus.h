// SPDX-License-Identifier: MIT
#pragma once

class QObject;

namespace AccessibilityStatus {

// Serves assistive tools that start after the program: while `owner` lives, a screen reader or
// other assistive tool turned on later gets the window as one that was on from the start does.
// Where the toolkit already does so, or there is nothing to follow, this does nothing.
void Follow(QObject *owner);

} // namespace AccessibilityStatus
