// SPDX-License-Identifier: MIT
// Windows has no limits of the user's that the program changes and a child would inherit from
// a fork: the error mode a started program inherits is chosen where it is started.
#include "UserEnvironment.h"

namespace UserEnvironment {

namespace Detail {

void RememberLimits() noexcept {}

} // namespace Detail

void RestoreLimits() noexcept {}

} // namespace UserEnvironment
