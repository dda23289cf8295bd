// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_SERVER_PICTURE_H
#define SAVERHOST_X11_SERVER_PICTURE_H

#include "x11/ScreenRead.h"

#include <X11/Xlib.h>

namespace saverhost {

// A picture put aside on the X server, as a pixmap of its own, to be read
// again later (when a window changes its size) instead of keeping a copy in
// this process.
class ServerPicture {
public:
	ServerPicture() = default;
	ServerPicture(const ServerPicture&) = delete;
	ServerPicture& operator=(const ServerPicture&) = delete;
	~ServerPicture();

	bool Kept() const { return fPixmap != None; }
	// Copies the area of a drawable of the given format into the pixmap on
	// the server (black where the drawable does not reach). Only TrueColor
	// visuals, whose black is pixel 0; false for others.
	bool Keep(Display* display, Drawable source, const XRectangle& area, const ScreenFormat& format);
	// What was kept, read back; a Failure as ReadDrawable's.
	X11Picture Read() const;

private:
	Display* fDisplay = nullptr;
	Pixmap fPixmap = None;
	XRectangle fSize = {0, 0, 0, 0};
	ScreenFormat fFormat;
};

}  // namespace saverhost

#endif
