// SPDX-License-Identifier: MIT
// Platforms whose toolkit opener changes nothing the program set for itself keep it.
#include "LinkOpener.h"

namespace LinkOpener {

void Install() {}

} // namespace LinkOpener
