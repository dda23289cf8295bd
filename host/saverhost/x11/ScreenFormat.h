// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_SCREEN_FORMAT_H
#define SAVERHOST_X11_SCREEN_FORMAT_H

#include <X11/Xlib.h>

namespace saverhost {

// How an X drawable's pixels are laid out and coloured: what reading,
// keeping, converting or drawing its pixels takes, in one value.
struct ScreenFormat {
	Visual* visual = nullptr;
	int depth = 0;
	int bitsPerPixel = 0;  // of the server's images of that depth; 0 when it has none
	Colormap colormap = None;
};

// A window's, from its attributes.
ScreenFormat FormatOf(Display* display, const XWindowAttributes& attributes);

// The default screen's (its root window's).
ScreenFormat DefaultScreenFormat(Display* display);

}  // namespace saverhost

#endif
