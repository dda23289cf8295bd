// SPDX-License-Identifier: MIT
#include "x11/WindowManager.h"

#include "x11/ErrorTrap.h"

#include <X11/Xatom.h>

namespace saverhost {

namespace {

// The window a holder's _NET_SUPPORTING_WM_CHECK names.
bool CheckWindowOf(Display* display, Window holder, Window* found)
{
	const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
	Atom type;
	int format;
	unsigned long count, after;
	unsigned char* data = nullptr;
	ErrorTrap trap(display);
	// Xlib hands back format 32 items as longs, even where those have 64 bits, hence the cast to
	// Window below.
	const bool read = XGetWindowProperty(display, holder, check, 0, 1, False, XA_WINDOW, &type, &format,
						  &count, &after, &data) == Success
		&& !trap.Caught() && type == XA_WINDOW && format == 32 && count == 1;
	if (read)
		*found = *reinterpret_cast<Window*>(data);
	// Data can be allocated even when the checks above fail, so it is freed either way.
	if (data != nullptr)
		XFree(data);
	return read;
}

}  // namespace

bool HasWindowManager(Display* display)
{
	Window wm = 0, self = 0;
	// A property left on the root by a window manager that has ended names a window that no longer
	// names itself.
	return CheckWindowOf(display, DefaultRootWindow(display), &wm) && CheckWindowOf(display, wm, &self)
		&& self == wm;
}

}  // namespace saverhost
