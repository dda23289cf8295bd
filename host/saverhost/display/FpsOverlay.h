// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_FPS_OVERLAY_H
#define SAVERHOST_FPS_OVERLAY_H

#include <Bitmap.h>
#include <Font.h>
#include <View.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace saverhost {

// The frame rate drawn in the lower left corner of the picture as
// xscreensaver's hacks draw theirs: two lines, "FPS:  99.8" and "Load:
// 12.3%" (the share of the time the frame loop is not waiting for its
// ticks), in bold monospace of 18 points at the screen's resolution, white on
// a black box 10 pixels in from the corner, the figures renewed once a
// second. The box with its text is drawn only when the text changes, into an
// image of its own, and that image is copied over each frame; it goes into
// the raster through a view of its own, so that the add-on's view keeps its
// pen and colours.
class FpsOverlay {
public:
	// waited: the seconds the loop has waited for its ticks, all told.
	FpsOverlay(BBitmap& raster, double pixelsPerPoint, std::function<double()> waited);
	~FpsOverlay();

	FpsOverlay(const FpsOverlay&) = delete;
	FpsOverlay& operator=(const FpsOverlay&) = delete;

	// After each Draw: counts the frame, and draws the figure over it when
	// draw is true (the fonts may not be known good yet).
	void FrameDrawn(bool draw = true);

	// The text drawn last, its lines split by a newline.
	const std::string& Text() const { return fText; }

	// Where the box lies in the raster, once drawn.
	BRect Box() const { return fBox ? fBox->Bounds().OffsetByCopy(fBoxAt.x, fBoxAt.y) : BRect(); }

private:
	using Clock = std::chrono::steady_clock;

	// Draws the box with fText into fBox, sized to it.
	void Render();

	BBitmap& fRaster;
	std::unique_ptr<BView> fView;
	BFont fFont;
	std::function<double()> fWaited;
	std::unique_ptr<BBitmap> fBox;
	BPoint fBoxAt;
	std::string fRendered;  // what fBox shows, when there is one
	Clock::time_point fSince;
	double fWaitedSince = 0;
	int fFrames = -1;
	std::string fText = "FPS:  - \nLoad: - ";
};

}  // namespace saverhost

#endif
