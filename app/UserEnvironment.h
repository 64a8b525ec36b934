// SPDX-License-Identifier: MIT
#pragma once

#include <QProcessEnvironment>

// What the user started Quorvane with, noted before the program changes anything for itself
// (its core file limit, the session bus address, the temporary folder while the toolkit
// starts). A program that Quorvane starts (the browser of the web link) is given these back,
// and code that changes the process's own environment can read here what the user had.
namespace UserEnvironment {

// Notes the environment and the limits as they are now. RunQuorvane calls it first of all;
// later calls keep the first note.
void Remember();

// The environment variables as the user gave them; the present ones if nothing was noted.
[[nodiscard]] QProcessEnvironment Variables();

// Gives the calling process the limits the user had: on POSIX systems the core file limit,
// which the program lowers for itself (async-signal-safe, for a child between fork and exec);
// on Windows the error mode, which a started program inherits (for the moment of the start
// only). Without a note it changes nothing.
void RestoreLimits() noexcept;

namespace Detail {
// Each platform's file notes its own limits here, for Remember.
void RememberLimits() noexcept;
} // namespace Detail

} // namespace UserEnvironment
