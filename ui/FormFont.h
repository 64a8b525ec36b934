// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QString>

namespace FormFont {

// The family the window's captions are drawn in: Segoe UI, the form's font, where it is
// installed; otherwise the first installed of the families closest to it in shape and width
// (Selawik, then Liberation Sans), so that the captions fit the form as it was drawn; Segoe UI
// again when none is, for the toolkit's own fallback.
//
// The installed family is asked for by name rather than through a substitution of Segoe UI:
// each missing family asked for makes the font matcher sort every installed font (bench/README.md).
[[nodiscard]] QString Family();

// The form's font: Family() at 9 points (12 pixels at 96 dpi). The program makes it the
// application's font before it makes the window, so that the window, its message box and its
// tooltips share one font (and one font engine).
[[nodiscard]] QFont Font();

} // namespace FormFont
