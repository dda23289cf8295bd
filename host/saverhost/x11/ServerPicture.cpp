// SPDX-License-Identifier: MIT
#include "core/Failure.h"

#include "x11/ServerPicture.h"

#include "signals/StopSignals.h"
#include "x11/ErrorTrap.h"

namespace saverhost {

ServerPicture::~ServerPicture()
{
	if (fPixmap != None && !DisplayLost()) {
		ErrorTrap trap(fDisplay);
		XFreePixmap(fDisplay, fPixmap);
	}
}

bool ServerPicture::Keep(Display* display, Drawable source, const XRectangle& area, const ScreenFormat& format)
{
	if (fPixmap != None || format.visual == nullptr || format.visual->c_class != TrueColor || area.width == 0
		|| area.height == 0)
		return false;
	ErrorTrap trap(display);
	// The root's copy covers the pixmap whole when the area lies inside it;
	// elsewhere (a pixmap, an area off the screen) black goes under it first.
	Window root;
	int x, y;
	unsigned int width = 0, height = 0, border, sourceDepth;
	const bool covered = XGetGeometry(display, source, &root, &x, &y, &width, &height, &border,
							 &sourceDepth)
		&& source == root && area.x >= 0 && area.y >= 0 && area.x + area.width <= static_cast<int>(width)
		&& area.y + area.height <= static_cast<int>(height);
	Pixmap pixmap = XCreatePixmap(display, source, area.width, area.height, format.depth);
	XGCValues values;
	values.foreground = 0;
	// The root's picture includes what its children show.
	values.subwindow_mode = IncludeInferiors;
	values.graphics_exposures = False;
	GC gc = XCreateGC(display, pixmap, GCForeground | GCSubwindowMode | GCGraphicsExposures, &values);
	if (!covered)
		XFillRectangle(display, pixmap, gc, 0, 0, area.width, area.height);
	XCopyArea(display, source, pixmap, gc, area.x, area.y, area.width, area.height, 0, 0);
	XFreeGC(display, gc);
	if (trap.Caught()) {
		XFreePixmap(display, pixmap);
		return false;
	}
	fDisplay = display;
	fPixmap = pixmap;
	fSize = {0, 0, area.width, area.height};
	fFormat = format;
	return true;
}

X11Picture ServerPicture::Read() const
{
	return ReadDrawable(fDisplay, fPixmap, fSize, fFormat);
}

}  // namespace saverhost
