// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_CURSOR_IMAGE_H
#define SAVERHOST_X11_CURSOR_IMAGE_H

#include <host/MainScreen.h>

#include <X11/Xlib.h>

#include <memory>

namespace saverhost {

// The pointer's image as it shows now (XFixes), placed relative to the
// area's top left corner; null when the server does not say.
std::unique_ptr<kits::Cursor> ReadCursor(Display* display, const XRectangle& area);

}  // namespace saverhost

#endif
