// SPDX-License-Identifier: MIT
// What the X11 watchers of bench/ share: an X error handler that lets them go on, beside what
// every watcher shares (ProcessWatch.h).
#pragma once

#include "ProcessWatch.h"

#include <X11/Xlib.h>

namespace WatchCommon {

// A window can be destroyed between an event and our look at its properties; that is not an error
// of ours, and Xlib's default handler would end the watcher.
inline int IgnoreXError(Display * /*display*/, XErrorEvent * /*error*/)
{
    return 0;
}

} // namespace WatchCommon
