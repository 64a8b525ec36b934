// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Applies one of the visual styles stored inside the program to the whole application.
class TStyleManager {
public:
    // Looks the style up by name among the stored ones and applies it: its base widget style
    // with the changes the style makes to it, and its palette (tooltips included). Returns
    // whether it did. A name with no stored style, or a stored style that cannot be read, leaves
    // the look as it was and, when showErrorBox is set, says so in a message box.
    static bool TrySetStyle(const QString &name, bool showErrorBox = true);
};
