// SPDX-License-Identifier: MIT
#pragma once

#include "StyleReader.h"

class QStyle;

// The painter of a stored style: a proxy of its base style that draws what the palette cannot
// reach (field and check-box edges, focus marks, the tooltip frame, Fusion's group-box frame),
// answers its hints and icons, and keeps the drawings of group boxes and line edits in the
// pixmap cache for their next repaints. A proxy rather than a style sheet, which would cost
// every widget and every drawing call (bench/README.md).
namespace StoredStyle {

// The base style with the description's changes. The new style owns `base`.
[[nodiscard]] QStyle *Make(QStyle *base, TStyleDescription description);

// How many drawings the stored styles have remembered so far: pictures put into the pixmap
// cache and drawings noted as drawn once. It grows only with drawings that differ in what they
// show, never with drawings that only another widget's palette of the same colours asks for.
[[nodiscard]] int DrawingsRemembered();

} // namespace StoredStyle
