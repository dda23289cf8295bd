// SPDX-License-Identifier: MIT
#include "display/FpsOverlay.h"

#include <host/ViewTarget.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace saverhost {

namespace {

// Counts frames and, about once a second, turns the count and the process's CPU time into two
// lines of text. FrameDrawn drives it: it updates the figures, has Render redraw the cached box
// image only when the text differs from what was rendered or no image exists, then copies that
// image onto the frame. Frames passed with draw false still count, so the figures stay right when
// drawing begins.
const float kFontPoints = 18;
const float kPointsAnInch = 72;
const float kCorner = 10;          // from the left and the bottom edge
const float kBoxLetters = 12;      // "Load: 100.0%"
const double kRenewSeconds = 1;

double ProcessCpuSeconds()
{
	timespec now{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	// The clock sums the CPU time of all the process's threads, so the load can pass 100%: 1.5 CPU
	// seconds in one second give 150.0%.
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

}  // namespace

BFont FpsOverlay::FontFor(float dpi)
{
	BFont font(be_fixed_font);
	font.SetFamilyAndStyle("DejaVu Sans Mono", "Bold");
	font.SetSize(std::round(kFontPoints * std::max(dpi, 1.0f) / kPointsAnInch));
	return font;
}

FpsOverlay::FpsOverlay(BBitmap& raster, float dpi)
	:
	fRaster(raster),
	fDpi(dpi),
	fView(std::make_unique<BView>(raster.Bounds(), "fps", B_FOLLOW_NONE, B_WILL_DRAW)),
	fSince(Clock::now())
{
	kits::SetViewTarget(fView.get(), &raster);
}

FpsOverlay::~FpsOverlay() = default;

void FpsOverlay::FrameDrawn(bool draw, BBitmap* onto)
{
	// The view keeps the bounds of the first raster, so Render's placement holds only for a raster
	// of the same shape.
	if (onto != nullptr && kits::ViewTarget(fView.get()) != onto)
		kits::SetViewTarget(fView.get(), onto);
	// The first frame starts the count: the time before it is set-up.
	const Clock::time_point now = Clock::now();
	if (fFrames < 0) {
		fFrames = 0;
		fSince = now;
		fCpuSince = ProcessCpuSeconds();
	} else {
		fFrames++;
		const double seconds = std::chrono::duration<double>(now - fSince).count();
		// Dividing by the time really elapsed, not by one second, keeps late renewals right: 60
		// frames in 1.2 s give 50.0.
		if (seconds >= kRenewSeconds) {
			const double cpu = ProcessCpuSeconds();
			char rate[32], load[32];
			std::snprintf(rate, sizeof(rate), "FPS:  %.1f ", fFrames / seconds);
			std::snprintf(load, sizeof(load), "Load: %.1f%% ", 100 * (cpu - fCpuSince) / seconds);
			fLines = {rate, load};
			fFrames = 0;
			fSince = now;
			fCpuSince = cpu;
		}
	}
	if (!draw)
		return;
	if (!fBox || fRendered != fLines)
		Render();
	if (fBox && fBox->Bits() != NULL) {
		fView->SetDrawingMode(B_OP_COPY);
		fView->DrawBitmap(fBox.get(), fBoxAt);
		fView->Sync();
	}
}

void FpsOverlay::Render()
{
	fRendered = fLines;
	const BRect bounds = fView->Bounds();
	const BFont font = FontFor(fDpi);
	font_height height;
	font.GetHeight(&height);
	const float line = height.ascent + height.descent;
	const float em = font.StringWidth("m");
	const float lines = float(fLines.size());
	// The first line's baseline, and the box around the lines, as the stock
	// hacks place them, on whole pixels; the image is the box within the
	// raster.
	const float firstBaseline = bounds.bottom + 1 - kCorner - line * (lines - 1) - height.descent;
	const BRect box(std::floor(bounds.left + kCorner - height.descent), std::floor(firstBaseline - line),
		std::ceil(bounds.left + kCorner + em * kBoxLetters + height.descent),
		std::ceil(firstBaseline - line + lines * line + 2 * height.descent));
	const BRect area(std::max(bounds.left, box.left), std::max(bounds.top, box.top),
		std::min(bounds.right, box.right), std::min(bounds.bottom, box.bottom));
	fBoxAt = area.LeftTop();
	// Dropped before the check, so that no old image is drawn when the box misses the raster.
	fBox.reset();
	if (!area.IsValid())
		return;
	fBox = std::make_unique<BBitmap>(area.OffsetToCopy(0, 0), fRaster.ColorSpace());
	if (fBox->Bits() == NULL)
		return;
	BView drawer(fBox->Bounds(), "fps box", B_FOLLOW_NONE, B_WILL_DRAW);
	kits::SetViewTarget(&drawer, fBox.get());
	drawer.SetFont(&font);
	drawer.SetHighColor(0, 0, 0);
	drawer.FillRect(drawer.Bounds());
	drawer.SetHighColor(255, 255, 255);
	// Subtracting fBoxAt turns raster coordinates into the box image's own.
	for (size_t i = 0; i < fLines.size(); i++)
		drawer.DrawString(fLines[i].c_str(),
			BPoint(bounds.left + kCorner - fBoxAt.x, firstBaseline + line * float(i) - fBoxAt.y));
	drawer.Sync();
}

}  // namespace saverhost
