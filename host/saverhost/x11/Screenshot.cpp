// SPDX-License-Identifier: MIT
#include "x11/Screenshot.h"

#include <X11/Xatom.h>

namespace saverhost {

// Reads a single item of the window's property and takes it only if it is one 32-bit pixmap id.
// Xlib hands such items out as unsigned longs, hence the cast. The property stays in place.
Pixmap ScreenshotOf(Display* display, Window window)
{
	Atom property = XInternAtom(display, "_SCREENSAVER_SCREENSHOT", False);
	Atom type = None;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	Pixmap screenshot = None;
	if (XGetWindowProperty(display, window, property, 0, 1, False, XA_PIXMAP, &type, &format, &count,
			&after, &data) == Success && type == XA_PIXMAP && format == 32 && count == 1)
		screenshot = static_cast<Pixmap>(*reinterpret_cast<unsigned long*>(data));
	if (data != nullptr)
		XFree(data);
	return screenshot;
}

}  // namespace saverhost
