// SPDX-License-Identifier: MIT
// Systems without XDG runtime folders: the toolkit makes none while it starts.
#include "RuntimeFolderAside.h"

namespace RuntimeFolderAside {

void Begin() {}

void End() {}

} // namespace RuntimeFolderAside
