// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_TEXT_DPI_H
#define SAVERHOST_X11_TEXT_DPI_H

#include <X11/Xlib.h>

namespace saverhost {

// The resolution the desktop's text is set at, in dots an inch, by Xft's own
// rule: the resource Xft.dpi, else the screen's pixels over its millimetres.
float ScreenTextDpi(Display* display);

}  // namespace saverhost

#endif
