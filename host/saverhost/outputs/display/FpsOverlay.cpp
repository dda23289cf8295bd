// SPDX-License-Identifier: MIT
#include "outputs/display/FpsOverlay.h"

#include <host/ViewTarget.h>

#include <cstdio>

namespace saverhost {

namespace {

const float kFontSize = 14;
const float kMargin = 4;
const double kRenewSeconds = 0.5;

}  // namespace

FpsOverlay::FpsOverlay(BBitmap& raster)
	:
	fView(std::make_unique<BView>(raster.Bounds(), "fps", B_FOLLOW_NONE, B_WILL_DRAW)),
	fSince(Clock::now())
{
	kits::SetViewTarget(fView.get(), &raster);
	fView->SetFontSize(kFontSize);
}

FpsOverlay::~FpsOverlay() = default;

void FpsOverlay::FrameDrawn(bool draw)
{
	// The first frame starts the count: the time before it is set-up.
	const Clock::time_point now = Clock::now();
	// fFrames is -1 until the first call, which only sets the starting time. Each later call
	// counts one frame, so 50 frames in the 0.5 s after the first give 50 / 0.5, shown as "FPS:
	// 100.0".
	if (fFrames < 0) {
		fFrames = 0;
		fSince = now;
	} else {
		fFrames++;
		const double seconds = std::chrono::duration<double>(now - fSince).count();
		if (seconds >= kRenewSeconds) {
			char text[32];
			std::snprintf(text, sizeof(text), "FPS: %.1f", fFrames / seconds);
			fText = text;
			fFrames = 0;
			fSince = now;
		}
	}
	// Counting goes on while drawing is held back, so the first figure drawn is already up to
	// date.
	if (!draw)
		return;

	font_height height;
	fView->GetFontHeight(&height);
	const BRect bounds = fView->Bounds();
	const float width = fView->StringWidth(fText.c_str());
	// Works upwards from the bottom edge: with a bottom of 479 and a descent of 3, the baseline
	// lies at 479 - 4 - 3 = 472.
	const float baseline = bounds.bottom - kMargin - height.descent;
	fView->SetHighColor(0, 0, 0);
	fView->FillRect(BRect(bounds.left, baseline - height.ascent - kMargin, bounds.left + width + 2 * kMargin,
		bounds.bottom));
	fView->SetHighColor(255, 255, 255);
	fView->DrawString(fText.c_str(), BPoint(bounds.left + kMargin, baseline));
	// Waits until the drawing has reached the raster, which is read as soon as the frame is shown.
	fView->Sync();
}

}  // namespace saverhost
