// SPDX-License-Identifier: MIT
#pragma once

// What a program that holds passwords does before it makes one: keep its memory out of the
// dumps the system writes of a process that fails.
namespace ProcessGuard {

// Turns off every dump of this process that the system would write after a fatal fault, for
// the rest of its life. On Linux the process becomes non-dumpable (no core file, whatever the
// limit or the kernel's core pattern; other processes of the user can no longer read its
// memory either) and its core file limit becomes 0; on the other POSIX systems the limit is
// what there is. On Windows a fault that nothing in the program handles ends the process
// without Windows Error Reporting, which would keep a dump of its memory. Returns false when a
// step failed.
bool TurnOffCoreDumps() noexcept;

} // namespace ProcessGuard
