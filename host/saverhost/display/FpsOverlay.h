// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_FPS_OVERLAY_H
#define SAVERHOST_FPS_OVERLAY_H

#include <Bitmap.h>
#include <View.h>

#include <chrono>
#include <memory>
#include <string>

namespace saverhost {

// The frame rate drawn in the lower left corner of the picture, as
// xscreensaver's hacks draw theirs: "FPS: 99.8" in white on black, the
// figure renewed once a second. The box with its text is drawn only when
// the text changes, into an image of its own, and that image is copied over
// each frame; it goes into the raster through a view of its own, so that the
// add-on's view keeps its pen and colours.
class FpsOverlay {
public:
	explicit FpsOverlay(BBitmap& raster);
	~FpsOverlay();

	FpsOverlay(const FpsOverlay&) = delete;
	FpsOverlay& operator=(const FpsOverlay&) = delete;

	// After each Draw: counts the frame, and draws the figure over it when
	// draw is true (the fonts may not be known good yet).
	void FrameDrawn(bool draw = true);

	// The text drawn last.
	const std::string& Text() const { return fText; }

private:
	using Clock = std::chrono::steady_clock;

	// Draws the box with fText into fBox, sized to it.
	void Render();

	BBitmap& fRaster;
	std::unique_ptr<BView> fView;
	std::unique_ptr<BBitmap> fBox;
	BPoint fBoxAt;
	std::string fRendered;  // what fBox shows, when there is one
	Clock::time_point fSince;
	int fFrames = -1;
	std::string fText = "FPS: -";
};

}  // namespace saverhost

#endif
