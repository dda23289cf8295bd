// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_SCREENSHOT_H
#define SAVERHOST_X11_SCREENSHOT_H

#include <X11/Xlib.h>

namespace saverhost {

// The picture of the screen that xscreensaver leaves on a window it hands
// to a hack (the _SCREENSAVER_SCREENSHOT pixmap), or None.
Pixmap ScreenshotOf(Display* display, Window window);

}  // namespace saverhost

#endif
