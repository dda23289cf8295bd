// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_WINDOW_MANAGER_H
#define SAVERHOST_X11_WINDOW_MANAGER_H

#include <X11/Xlib.h>

namespace saverhost {

// Whether a window manager that follows the common conventions runs: it
// names its own window on the root, and that window names it back.
bool HasWindowManager(Display* display);

}  // namespace saverhost

#endif
