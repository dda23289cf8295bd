// SPDX-License-Identifier: MIT
#include "display/FpsOverlay.h"

#include <host/ViewTarget.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace saverhost {

namespace {

const float kFontSize = 14;
const float kMargin = 4;
const double kRenewSeconds = 1;

}  // namespace

FpsOverlay::FpsOverlay(BBitmap& raster)
	:
	fRaster(raster),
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
	if (!draw)
		return;
	if (!fBox || fRendered != fText)
		Render();
	if (fBox && fBox->Bits() != NULL) {
		fView->SetDrawingMode(B_OP_COPY);
		fView->DrawBitmap(fBox.get(), fBoxAt);
		fView->Sync();
	}
}

void FpsOverlay::Render()
{
	fRendered = fText;
	font_height height;
	fView->GetFontHeight(&height);
	const BRect bounds = fView->Bounds();
	const float width = fView->StringWidth(fText.c_str());
	const float baseline = bounds.bottom - kMargin - height.descent;
	const BRect box(bounds.left, baseline - height.ascent - kMargin, bounds.left + width + 2 * kMargin,
		bounds.bottom);
	// The image starts on the whole pixel where the box's first row falls,
	// so that everything drawn into it lands on the pixels it would have
	// in the raster.
	const float top = std::max(bounds.top, std::floor(box.top + 0.5f));
	const BRect area = BRect(bounds.left, top, std::min(bounds.right, std::floor(box.right + 0.5f)),
		bounds.bottom);
	fBoxAt = area.LeftTop();
	fBox.reset();
	if (!area.IsValid())
		return;
	fBox = std::make_unique<BBitmap>(area.OffsetToCopy(0, 0), fRaster.ColorSpace());
	if (fBox->Bits() == NULL)
		return;
	BView drawer(fBox->Bounds(), "fps box", B_FOLLOW_NONE, B_WILL_DRAW);
	kits::SetViewTarget(&drawer, fBox.get());
	drawer.SetFontSize(kFontSize);
	drawer.SetHighColor(0, 0, 0);
	drawer.FillRect(box.OffsetByCopy(-fBoxAt.x, -fBoxAt.y));
	drawer.SetHighColor(255, 255, 255);
	drawer.DrawString(fText.c_str(), BPoint(bounds.left + kMargin - fBoxAt.x, baseline - fBoxAt.y));
	drawer.Sync();
}

}  // namespace saverhost
