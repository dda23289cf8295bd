// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_MONITORS_H
#define SAVERHOST_X11_MONITORS_H

#include <X11/Xlib.h>

namespace saverhost {

// The primary monitor's rectangle on the root window (RandR), or the first
// monitor's when none is primary, or the whole root.
XRectangle PrimaryMonitor(Display* display);

}  // namespace saverhost

#endif
