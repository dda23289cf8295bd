#ifndef SAVERHOST_X11_PRESENTER_H
#define SAVERHOST_X11_PRESENTER_H

#include <Bitmap.h>

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <string>
#include <vector>

namespace saverhost {

// Puts frames into an X window: each is written into an image in the
// window's own pixel format, which goes to the server through shared memory
// (MIT-SHM) when the server offers it and with XPutImage otherwise. Same
// layouts are copied row by row; B_CMAP8 goes through the system palette.
// Only TrueColor windows of 16, 24 or 32 bits per pixel can be drawn on.
class X11Presenter {
public:
	X11Presenter() = default;
	~X11Presenter();
	X11Presenter(const X11Presenter&) = delete;
	X11Presenter& operator=(const X11Presenter&) = delete;

	// Prepares an image of the given size for the window; false with a reason
	// when the window's visual cannot be drawn on or the image cannot be made.
	bool Open(Display* display, Window window, int width, int height, std::string* error);
	void Close();

	// Whether the window's visual is one this class draws on, and if not why.
	static bool CanDrawOn(const Visual* visual, int depth, int bitsPerPixel, std::string* why);

	// Converts the bitmap into the image and puts it at (x, y) of the window;
	// returns once the server has it. False when the window is gone.
	bool Present(const BBitmap& raster, int x, int y);

	bool UsesSharedMemory() const { return fShared; }

private:
	void Convert(const BBitmap& raster);
	void DestroyImage();

	Display* fDisplay = nullptr;
	Window fWindow = 0;
	GC fGC = nullptr;
	XImage* fImage = nullptr;
	XShmSegmentInfo fSegment = {};
	bool fShared = false;
	unsigned long fRedMask = 0, fGreenMask = 0, fBlueMask = 0;
	std::vector<uint32> fPaletteLookup;  // B_CMAP8 index -> window pixel
};

}  // namespace saverhost

#endif
