// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_SCREEN_READ_H
#define SAVERHOST_X11_SCREEN_READ_H

#include "x11/ScreenFormat.h"
#include "x11/ShmSegment.h"

#include <Bitmap.h>
#include <host/MainScreen.h>

#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace saverhost {

// A picture read from an X display, as the kits' main screen takes it.
struct X11Picture {
	std::unique_ptr<BBitmap> pixels;       // in the colour space matching the visual
	std::unique_ptr<kits::Cursor> cursor;  // null when none was read
	std::string visual;                    // "24-bit TrueColor", for messages
	// The shared memory the pixels were read into and left in, when their
	// layout is the kits' (null otherwise): an image for the same window can
	// be shown from it instead of from a segment of its own.
	std::shared_ptr<ShmSegment> segment;
};

// Reads the area of a drawable of the given format, through shared memory
// (MIT-SHM) when the server lets it, else through the socket. Parts of the
// area outside the drawable stay black. A Failure with the reason when the
// drawable is gone or its pixels are refused.
X11Picture ReadDrawable(Display* display, Drawable drawable, const XRectangle& area, const ScreenFormat& format);

// An area of the default screen, as it shows now, without the cursor.
X11Picture CaptureArea(Display* display, const XRectangle& area);

// The main screen: the primary monitor of the default screen, or the
// monitor given, with the cursor (XFixes) when the server has it.
X11Picture CaptureScreen(Display* display);
X11Picture CaptureScreen(Display* display, const XRectangle& monitor);

}  // namespace saverhost

#endif
