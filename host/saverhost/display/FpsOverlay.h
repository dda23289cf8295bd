// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_FPS_OVERLAY_H
#define SAVERHOST_FPS_OVERLAY_H

#include <Bitmap.h>
#include <Font.h>
#include <View.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace saverhost {

// The frame rate drawn in the lower left corner of the picture, as
// xscreensaver's hacks draw theirs: two lines, "FPS:  99.8" and "Load: 9.7%"
// (the share of a core the process used), in white bold monospace on a black
// box twelve letters wide, 10 pixels from the corner, renewed once a second.
// The letters are 24 pixels high, xscreensaver's 18 points on a 96-dpi
// screen, and grow with screens taller than 1080 rows. The box with its text
// is drawn only when the text changes, into an image of its own, and that
// image is copied over each frame; it goes into the raster through a view of
// its own, so that the add-on's view keeps its pen and colours.
class FpsOverlay {
public:
	explicit FpsOverlay(BBitmap& raster);
	~FpsOverlay();

	FpsOverlay(const FpsOverlay&) = delete;
	FpsOverlay& operator=(const FpsOverlay&) = delete;

	// After each Draw: counts the frame, and draws the figure over it when
	// draw is true (the fonts may not be known good yet); onto, where the
	// frame was drawn into another raster of the same shape (a pool's).
	void FrameDrawn(bool draw = true, BBitmap* onto = nullptr);

	// The lines drawn last.
	const std::vector<std::string>& Lines() const { return fLines; }

	// The font the figures are drawn in over a raster of this height.
	static BFont FontFor(int32 height);

private:
	using Clock = std::chrono::steady_clock;

	// Draws the box with fLines into fBox.
	void Render();

	BBitmap& fRaster;
	std::unique_ptr<BView> fView;
	std::unique_ptr<BBitmap> fBox;
	BPoint fBoxAt;
	std::vector<std::string> fRendered;  // what fBox shows, when there is one
	Clock::time_point fSince;
	double fCpuSince = 0;  // the process's CPU seconds at fSince
	int fFrames = -1;
	std::vector<std::string> fLines = {"FPS: ... "};
};

}  // namespace saverhost

#endif
