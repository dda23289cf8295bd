// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_DISPLAY_SINK_H
#define SAVERHOST_DISPLAY_SINK_H

#include "frames/FrameSink.h"
#include "core/PictureMemory.h"
#include "core/Size.h"

#include <memory>

namespace saverhost {

// The frames of a run on a display. Frames are paced by the saver's tick;
// a RunEnding decides when the user ended the run.
class DisplaySink : public FrameSink {
public:
	bool Paced() const override { return true; }

	// The size of the view the run draws into: the main screen's, or the
	// existing window's.
	virtual Size ViewSize() const = 0;

	// Whether the run stopped because the window changed its size (then the
	// saver starts again at ViewSize()).
	virtual bool Resized() const { return false; }

	// Whether the window is gone (its owner destroyed it), asked once
	// something failed: then the run has ended as if the window had been
	// closed, whatever step met it.
	virtual bool WindowGone() { return false; }

	// Memory that the run's picture lies in, offered before MakeRaster when
	// the picture is let go once the saver has its snapshot: a sink may make
	// the view's raster over it, so that the saver draws into memory already
	// touched. The raster then starts with the picture in it.
	virtual void OfferPictureMemory(std::shared_ptr<PictureMemory>) {}
};

}  // namespace saverhost

#endif
