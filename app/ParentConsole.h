// SPDX-License-Identifier: MIT
// Where the window program's text goes before the window: --help, --version and the line about
// a bad option.
#pragma once

namespace CommandLine {

// True when standard output and standard error lead somewhere. A program of the Windows GUI
// subsystem gets no console: its standard handles are those its parent redirected (a pipe, a
// file), or else it writes to the console of the program that started it, which it attaches
// to here. Started from Explorer, a shortcut or another window there is neither, and this is
// false. Elsewhere the streams are the terminal's or the caller's, and this is true.
#ifdef _WIN32
[[nodiscard]] bool ConsoleReached();
#else
[[nodiscard]] inline bool ConsoleReached()
{
    return true;
}
#endif

} // namespace CommandLine
