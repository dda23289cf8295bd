#ifndef SAVERHOST_DISPLAY_SINKS_H
#define SAVERHOST_DISPLAY_SINKS_H

#include "core/FrameSink.h"
#include "core/RunEnding.h"
#include "core/Size.h"
#include "x11/ShmSegment.h"

#include <memory>
#include <string>

namespace saverhost {

// Where a run shows on a display.
struct DisplayTarget {
	enum Kind {
		kFullScreen,      // over the screen, like a screen saver
		kWindow,          // an ordinary window
		kExistingWindow,  // a window someone else made (xscreensaver), or the root
	} kind = kFullScreen;
	unsigned long windowId = 0;  // kExistingWindow: the window, 0 for the root
	std::string title;           // the title of a window of our own
	int originX = 0, originY = 0;  // kFullScreen: a point of the monitor to cover
};

// Where a command shows, worked out from its options (PlanDisplay), --out
// and the environment.
struct DisplayPlan {
	bool show = false;          // false: write a file instead
	DisplayTarget target;
	Size windowSize = {0, 0};   // --window=WxH, 0x0 when not given
};

// Whether windows can be shown: an X display, or Wayland (through SDL).
bool HaveDisplay();
bool HaveX11Display();

// The frames of a run on a display. Frames are paced by the saver's tick;
// RunEnding decides when the user ended the run.
class DisplaySink : public FrameSink {
public:
	bool Paced() const override { return true; }

	// The size of the view the run draws into: the main screen's, or the
	// existing window's.
	virtual Size ViewSize() const = 0;

	// Whether the run stopped because the window changed its size (then the
	// saver starts again at ViewSize()).
	virtual bool Resized() const { return false; }

	// Shared memory that the run's picture lies in, offered before MakeRaster
	// when the picture is let go once the saver has its snapshot: a sink may
	// make the view's raster over it, so that the saver draws into memory
	// already touched. The raster then starts with the picture in it.
	virtual void OfferPictureMemory(std::shared_ptr<ShmSegment>) {}
};

// Opens the display sink for a main screen of the given size. Fails with a
// Failure (exit 1) when the display cannot be drawn on. Full screen, the
// shared memory that the main screen's picture lies in may be given: the
// window is then shown from it (see DisplaySink::OfferPictureMemory).
std::unique_ptr<DisplaySink> MakeDisplaySink(const DisplayTarget& target, Size screenSize,
	std::shared_ptr<ShmSegment> pictureMemory = nullptr);

}  // namespace saverhost

#endif
