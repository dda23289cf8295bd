// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_PRESENTER_H
#define SAVERHOST_X11_PRESENTER_H

#include "x11/ErrorTrap.h"
#include "x11/ShmImage.h"

#include <Bitmap.h>

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace saverhost {

// Puts frames into an X window: each is written into an image in the
// window's own pixel format, which goes to the server through shared memory
// (MIT-SHM) when the server offers it and with XPutImage otherwise. Same
// layouts are copied row by row; B_CMAP8 goes through the system palette.
// Only TrueColor windows of 16, 24 or 32 bits per pixel can be drawn on.
//
// Through shared memory the put is not waited for: the server's copy runs
// while the next frame is made, and its completion event is awaited only
// before the image is written again. A large image goes in horizontal bands
// of a few MB, each a put of its own with its own completion, which the
// server takes from the top: the next frame's rows can be written as soon
// as the server has read them, while it reads the rows below. The first put
// is checked with a round trip; errors after that (the window went) are
// noted as they arrive and fail the next Present.
class X11Presenter {
public:
	X11Presenter() = default;
	~X11Presenter();
	X11Presenter(const X11Presenter&) = delete;
	X11Presenter& operator=(const X11Presenter&) = delete;

	// Prepares an image of the given size for the window; a Failure with the
	// reason when the window is gone, its visual cannot be drawn on or the
	// image cannot be made. A shared segment given in reuse (one a picture of
	// this window's screen was read into) becomes the image's memory when it
	// is large enough: the image then starts with what the segment holds, not
	// black.
	void Open(Display* display, Window window, int width, int height,
		std::shared_ptr<ShmSegment> reuse = nullptr);
	void Close();
	bool IsOpen() const { return fImage != nullptr; }
	int Width() const { return fImage != nullptr ? fImage->width : 0; }
	int Height() const { return fImage != nullptr ? fImage->height : 0; }

	// Why the window's format is none this class draws on; nothing when it
	// is one.
	static std::optional<std::string> CannotDrawOn(const ScreenFormat& format);

	// A bitmap of the image's size whose pixels are the shared image itself,
	// when its layout is the kits' for the colour space: what is drawn into
	// it is what the server reads, and Present copies nothing. nullptr when the
	// layouts differ or there is no shared image. It must go before Close.
	std::unique_ptr<BBitmap> MakeSharedRaster(color_space space);

	// Waits until the server has read the image put last (or gave up on it),
	// so that it may be written again; AwaitRows for its rows [0, endRow)
	// only.
	void AwaitImage() { AwaitRows(INT32_MAX); }
	void AwaitRows(int32 endRow);

	// Whether an event read by someone else on the connection was this
	// presenter's completion event (then it is taken into account).
	bool TakeEvent(const XEvent& event);

	// Converts the bitmap into the image (unless it is the image) and puts it
	// at (x, y) of the window. False when the window is gone.
	bool Present(const BBitmap& raster, int x, int y);

	bool UsesSharedMemory() const { return fUsesShm; }

private:
	bool SameLayout(color_space space) const;
	// The first row of band b of the image.
	int BandTop(int band) const;
	void Convert(const BBitmap& raster);
	void DestroyImage();
	bool Failed() const { return fErrors && fErrors->CaughtSoFar(); }

	Display* fDisplay = nullptr;
	Window fWindow = 0;
	GC fGC = nullptr;
	XImage* fImage = nullptr;
	std::optional<ShmImage> fShmImage;  // fImage's, when it is shared
	bool fUsesShm = false;
	int fCompletionType = 0;
	int fBands = 1;          // puts an image takes
	int fPending = 0;        // puts of the last image whose completion has not come yet
	bool fChecked = false;   // the first put made it
	// While open, the connection's errors are the presenter's: a refused
	// put (the window went) fails the next Present.
	std::optional<ErrorTrap> fErrors;
	unsigned long fRedMask = 0, fGreenMask = 0, fBlueMask = 0;
	std::vector<uint32> fPaletteLookup;  // B_CMAP8 index -> window pixel
};

}  // namespace saverhost

#endif
