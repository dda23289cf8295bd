#ifndef SAVERHOST_X11_CAPTURE_H
#define SAVERHOST_X11_CAPTURE_H

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <host/MainScreen.h>

#include "x11/ShmSegment.h"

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

// The colour space that shows a visual's pixels unchanged: 8-bit PseudoColor
// B_CMAP8 (the colour map mapped to the system palette), 15-bit TrueColor
// B_RGB15, 16-bit B_RGB16, 24-bit at 32 bits per pixel B_RGB32. Every other
// visual has no such space; its pictures come as B_GRAY8 (grey visuals) or
// B_RGB24, which a saver may refuse.
color_space ColorSpaceForVisual(const Visual* visual, int depth, int bitsPerPixel);

// The bits per pixel of images of a depth on the display; 0 for none.
int BitsPerPixelOfDepth(Display* display, int depth);

// One channel of a TrueColor pixel, by its mask: read out as 8 bits (a
// narrower channel widened by repeating its bits, as the kits widen 5- and
// 6-bit channels) and packed back from 8 bits.
struct ChannelMask {
	unsigned long mask = 0;
	int shift = 0;
	int bits = 0;

	explicit ChannelMask(unsigned long m);
	uint8 Get(unsigned long pixel) const;
	uint32 Put(uint8 value) const;
};

// Whether TrueColor pixels of these masks, bits per pixel and byte order
// are byte for byte the kits' pixels of the colour space (then rows are
// copied as they are).
bool SameLayout(unsigned long redMask, unsigned long greenMask, unsigned long blueMask,
	int bitsPerPixel, bool lsbFirst, color_space space);

// "8-bit PseudoColor", "30-bit TrueColor", ...
std::string DescribeVisual(const Visual* visual, int depth);

// The primary monitor's rectangle on the root window (RandR), or the first
// monitor's when none is primary, or the whole root.
XRectangle PrimaryMonitor(Display* display);

// Reads the area of a drawable that has the given visual, depth and colour
// map. Parts of the area outside the drawable stay black.
bool ReadDrawable(Display* display, Drawable drawable, const XRectangle& area, Visual* visual,
	int depth, Colormap colormap, X11Picture* picture, std::string* error);

// The main screen: the primary monitor of the default screen, with the
// cursor (XFixes) when the server has it.
bool CaptureScreen(Display* display, X11Picture* picture, std::string* error);

// An area of the default screen, as it shows now, without the cursor.
bool CaptureArea(Display* display, const XRectangle& area, X11Picture* picture, std::string* error);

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
	// Copies the area of a drawable with the given visual, depth and colour
	// map into the pixmap on the server (black where the drawable does not
	// reach). Only TrueColor visuals, whose black is pixel 0; false for others.
	bool Keep(Display* display, Drawable source, const XRectangle& area, Visual* visual, int depth,
		Colormap colormap);
	bool Read(X11Picture* picture, std::string* error) const;

private:
	Display* fDisplay = NULL;
	Pixmap fPixmap = None;
	XRectangle fSize = {0, 0, 0, 0};
	Visual* fVisual = NULL;
	int fDepth = 0;
	Colormap fColormap = None;
};

// What lies under an existing window, at the window's size and clipped to
// the screen: cut from the picture that xscreensaver leaves on a window (the
// _SCREENSAVER_SCREENSHOT pixmap) where the window is, when there is one
// (taken whole when it has the window's own size), else the screen where the
// window is. With uncover, a window other than the root is unmapped while
// the screen is read, so that the picture is what lies under it and not its
// own content; it is mapped again before this returns.
// With kept, the picture is put aside on the server first where it can be
// (see ServerPicture) and read from there.
bool ReadWindowBackdrop(Display* display, Window window, X11Picture* picture, std::string* error,
	bool uncover = false, ServerPicture* kept = nullptr);

// What X errors the calls above raise are caught here and not fatal.
class X11ErrorTrap {
public:
	explicit X11ErrorTrap(Display* display);
	~X11ErrorTrap();
	// Syncs with the server; true when an error arrived since the trap was set.
	bool Caught();
	int Code() const;

private:
	Display* fDisplay;
	int (*fPrevious)(Display*, XErrorEvent*);
};

}  // namespace saverhost

#endif
