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
// The letters are xscreensaver's 18 points at the display's resolution: 24
// pixels at 96 dots an inch, 48 at 192. The box with its text
// is drawn only when the text changes, into an image of its own, and that
// image is copied over each frame; it goes into the raster through a view of
// its own, so that the add-on's view keeps its pen and colours.
class FpsOverlay {
public:
	// dpi: the display's resolution, as its text is set (X11's Xft.dpi).
	explicit FpsOverlay(BBitmap& raster, float dpi = kPlainDpi);

	static constexpr float kPlainDpi = 96;
	~FpsOverlay();

	FpsOverlay(const FpsOverlay&) = delete;
	FpsOverlay& operator=(const FpsOverlay&) = delete;

	// After each Draw: counts the frame, and draws the figure over it when
	// draw is true (the fonts may not be known good yet); onto, where the
	// frame was drawn into another raster of the same shape (a pool's).
	void FrameDrawn(bool draw = true, BBitmap* onto = nullptr);

	// The lines drawn last.
	const std::vector<std::string>& Lines() const { return fLines; }

	// The font the figures are drawn in at a resolution.
	static BFont FontFor(float dpi);

private:
	using Clock = std::chrono::steady_clock;

	// Draws the box with fLines into fBox.
	void Render();

	BBitmap& fRaster;
	float fDpi;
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
