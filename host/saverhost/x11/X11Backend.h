// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_BACKEND_H
#define SAVERHOST_X11_BACKEND_H

#include "display/DisplayBackend.h"

namespace saverhost {

// xscreensaver's resources without a display (a hack run into a file): its
// app-defaults file alone. The back-end itself is kX11Backend.
ResourceLookup XScreenSaverFileResources();

}  // namespace saverhost

#endif
