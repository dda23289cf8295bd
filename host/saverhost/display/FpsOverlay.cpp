// SPDX-License-Identifier: MIT
#include "display/FpsOverlay.h"

#include <host/ViewTarget.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace saverhost {

namespace {

// xscreensaver's own: bold monospace of 18 points, 10 pixels from the left
// and the bottom; the lines' trailing blank widens the box as theirs.
const float kFontPoints = 18;
const float kMargin = 10;
const double kRenewSeconds = 1;

std::vector<std::string> Lines(const std::string& text)
{
	std::vector<std::string> lines;
	size_t start = 0;
	for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
		lines.push_back(text.substr(start, end - start));
	lines.push_back(text.substr(start));
	return lines;
}

}  // namespace

FpsOverlay::FpsOverlay(BBitmap& raster, double pixelsPerPoint, std::function<double()> waited)
	:
	fRaster(raster),
	fView(std::make_unique<BView>(raster.Bounds(), "fps", B_FOLLOW_NONE, B_WILL_DRAW)),
	fFont(be_fixed_font),
	fWaited(std::move(waited)),
	fSince(Clock::now())
{
	if (fFont.SetFamilyAndStyle("DejaVu Sans Mono", "Bold") != B_OK)
		fFont = BFont(be_fixed_font);
	fFont.SetSize(std::max(1.0f, std::round(kFontPoints * float(pixelsPerPoint))));
	kits::SetViewTarget(fView.get(), &raster);
	fView->SetFont(&fFont);
}

FpsOverlay::~FpsOverlay() = default;

void FpsOverlay::FrameDrawn(bool draw)
{
	// The first frame starts the count: the time before it is set-up.
	const Clock::time_point now = Clock::now();
	const double waited = fWaited ? fWaited() : 0;
	if (fFrames < 0) {
		fFrames = 0;
		fSince = now;
		fWaitedSince = waited;
	} else {
		fFrames++;
		const double seconds = std::chrono::duration<double>(now - fSince).count();
		if (seconds >= kRenewSeconds) {
			const double load = std::clamp(100 * (1 - (waited - fWaitedSince) / seconds), 0.0, 100.0);
			char text[64];
			std::snprintf(text, sizeof(text), "FPS:  %.1f \nLoad: %.1f%% ", fFrames / seconds, load);
			fText = text;
			fFrames = 0;
			fSince = now;
			fWaitedSince = waited;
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
	fFont.GetHeight(&height);
	const float line = std::ceil(height.ascent + height.descent);
	const float descent = std::ceil(height.descent);
	const std::vector<std::string> lines = Lines(fText);
	float width = 0;
	for (const std::string& text : lines)
		width = std::max(width, fFont.StringWidth(text.c_str()));
	const BRect bounds = fView->Bounds();
	// The last line's baseline 10 pixels and its descent above the bottom;
	// the box a descent beyond the text every way.
	const float lastBaseline = bounds.bottom + 1 - kMargin - descent;
	const float firstBaseline = lastBaseline - line * float(lines.size() - 1);
	const BRect box(bounds.left + kMargin - descent, firstBaseline - line,
		bounds.left + kMargin + width + descent - 1, firstBaseline - line + line * float(lines.size()) + 2 * descent - 1);
	// The image starts on the whole pixel where the box's first row falls,
	// so that everything drawn into it lands on the pixels it would have
	// in the raster.
	const BRect area(std::max(bounds.left, std::floor(box.left)), std::max(bounds.top, std::floor(box.top)),
		std::min(bounds.right, std::floor(box.right)), std::min(bounds.bottom, std::floor(box.bottom)));
	fBoxAt = area.LeftTop();
	fBox.reset();
	if (!area.IsValid())
		return;
	fBox = std::make_unique<BBitmap>(area.OffsetToCopy(0, 0), fRaster.ColorSpace());
	if (fBox->Bits() == NULL)
		return;
	BView drawer(fBox->Bounds(), "fps box", B_FOLLOW_NONE, B_WILL_DRAW);
	kits::SetViewTarget(&drawer, fBox.get());
	drawer.SetFont(&fFont);
	drawer.SetHighColor(0, 0, 0);
	drawer.FillRect(drawer.Bounds());
	drawer.SetHighColor(255, 255, 255);
	for (size_t i = 0; i < lines.size(); i++)
		drawer.DrawString(lines[i].c_str(),
			BPoint(bounds.left + kMargin - fBoxAt.x, firstBaseline + line * float(i) - fBoxAt.y));
	drawer.Sync();
}

}  // namespace saverhost
