#ifndef SAVERHOST_SCREEN_SOURCE_H
#define SAVERHOST_SCREEN_SOURCE_H

#include "core/Size.h"
#include "x11/ShmSegment.h"

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <host/MainScreen.h>

#include <memory>
#include <string>

namespace saverhost {

// --color-space NAME: rgb32, rgb16, rgb15, cmap8, rgb24 or gray8.
color_space ParseColorSpace(const std::string& name);
const char* ColorSpaceName(color_space space);

// The main screen for a run, in the given colour space: the built-in test
// card of testCardSize ("testcard") or a PNG file. Ends the command with a
// Failure when the source cannot be read.
std::unique_ptr<BBitmap> MakeScreen(const std::string& source, Size testCardSize,
	color_space space);

// The main screen of a run, and what it is for messages.
struct RunScreen {
	std::unique_ptr<BBitmap> pixels;
	std::unique_ptr<kits::Cursor> cursor;  // drawn into ReadBitmap's copy when asked
	std::string description;               // "a screen in rgb32", "the display's 30-bit TrueColor screen"
	int originX = 0, originY = 0;          // where on the display it was read
	// The shared memory pixels lies in (see X11Picture), or null.
	std::shared_ptr<ShmSegment> segment;
};

// --screen for run: "x11" is the X display's primary monitor with the
// cursor, in the display's own colour space, or converted into the named
// one. Under Wayland, or when the capture fails, a warning on standard error
// and the test card instead. Other sources as MakeScreen, in the named
// colour space (rgb32 when none is named).
RunScreen MakeRunScreen(const std::string& source, Size testCardSize,
	const std::string& colorSpaceName);

// What lies under an existing X window (0: the root), at its size: the
// screenshot xscreensaver left on it, or the screen where it is; with
// uncover (a window given by --window-id), the screen under the window
// rather than the window's own content.
RunScreen MakeWindowScreen(unsigned long windowId, const std::string& colorSpaceName,
	bool uncover = false);

// The same picture put aside on the X server where it can be, so that it
// can be read again when the window changes its size without this process
// keeping a copy meanwhile.
class KeptWindowScreen {
public:
	virtual ~KeptWindowScreen() = default;
	// The picture as it was first read; ends the command when it cannot be.
	virtual RunScreen Read() const = 0;
};
// As MakeWindowScreen; kept is set when the picture could be put aside.
RunScreen MakeWindowScreen(unsigned long windowId, const std::string& colorSpaceName, bool uncover,
	std::unique_ptr<KeptWindowScreen>* kept);

// The screen for a view of another size: cropped, or padded with black.
std::unique_ptr<BBitmap> FitScreen(const BBitmap& picture, Size size);
// The same for a picture that is not needed afterwards: one of the right
// size is handed back as it is, any other is let go once fitted.
std::unique_ptr<BBitmap> FitScreen(std::unique_ptr<BBitmap> picture, Size size);

}  // namespace saverhost

#endif
