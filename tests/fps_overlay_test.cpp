// SPDX-License-Identifier: MIT
// --fps's frame rate and load over the frames, as xscreensaver's hacks show
// them: the same pixels as the box and lines drawn straight onto each frame,
// but rendered only when the text changes.

#include "display/FpsOverlay.h"

#include <Bitmap.h>
#include <Font.h>
#include <View.h>
#include <host/DesktopFonts.h>
#include <host/FontBackend.h>
#include <host/ViewTarget.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A frame with something in every byte, as a saver leaves it.
void Paint(BBitmap& raster, int seed)
{
	uint8* bits = static_cast<uint8*>(raster.Bits());
	for (int32 i = 0; i < raster.BitsLength(); i++)
		bits[i] = static_cast<uint8>(i * 13 + seed * 7 + i / 97);
}

// The look the overlay keeps, the stock hacks': white bold monospace lines,
// 18 points at the display's resolution (24 pixels at 96 dots an inch), on a
// black box twelve m's wide and a descent around; the first line 10 pixels
// in, the last line's descent 10 pixels above the bottom.
void DrawStraight(BBitmap& raster, const std::vector<std::string>& lines, float dpi)
{
	BView view(raster.Bounds(), "straight", B_FOLLOW_NONE, B_WILL_DRAW);
	kits::SetViewTarget(&view, &raster);
	const BRect bounds = view.Bounds();
	BFont font(be_fixed_font);
	font.SetFamilyAndStyle("DejaVu Sans Mono", "Bold");
	font.SetSize(std::round(18 * dpi / 72));
	view.SetFont(&font);
	font_height height;
	font.GetHeight(&height);
	const float line = height.ascent + height.descent;
	const float n = float(lines.size());
	const float first = bounds.bottom + 1 - 10 - line * (n - 1) - height.descent;
	view.SetHighColor(0, 0, 0);
	view.FillRect(BRect(std::floor(10 - height.descent), std::floor(first - line),
		std::ceil(10 + 12 * font.StringWidth("m") + height.descent),
		std::ceil(first - line + n * line + 2 * height.descent)) & bounds);
	view.SetHighColor(255, 255, 255);
	for (size_t i = 0; i < lines.size(); i++)
		view.DrawString(lines[i].c_str(), BPoint(10, first + line * float(i)));
}

// Counts what goes through to the desktop's fonts.
class CountingFonts : public kits::FontBackend {
public:
	explicit CountingFonts(kits::FontBackend* real) : fReal(real) {}

	bool Check(const char* family, const char* style, float size, std::string* error) override
	{
		return fReal->Check(family, style, size, error);
	}
	float StringWidth(const char* family, const char* style, float size, const char* text,
		int32 length) override
	{
		return fReal->StringWidth(family, style, size, text, length);
	}
	font_height Height(const char* family, const char* style, float size) override
	{
		return fReal->Height(family, style, size);
	}
	void Render(const char* family, const char* style, float size, const char* text, int32 length,
		int32 x, int32 baseline, const std::function<void(int32, int32, uint8)>& sink) override
	{
		renders++;
		fReal->Render(family, style, size, text, length, x, baseline, sink);
	}

	int renders = 0;

private:
	kits::FontBackend* fReal;
};

}  // namespace

TEST(FpsOverlay, EachFrameShowsWhatDrawingStraightOntoItShows)
{
	struct Case {
		int32 width, height;
		color_space space;
		float dpi;
	} cases[] = {
		{320, 200, B_RGB32, 96}, {321, 97, B_RGB16, 96}, {223, 85, B_CMAP8, 96},
		// A display of twice the resolution: letters twice as large.
		{400, 300, B_RGB32, 192},
		// Smaller than the box: it is cut at the frame's edges.
		{60, 30, B_RGB32, 96},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " space "
			+ std::to_string(c.space));
		const BRect frame(0, 0, c.width - 1, c.height - 1);
		BBitmap raster(frame, c.space), expected(frame, c.space);
		saverhost::FpsOverlay overlay(raster, c.dpi);
		// Frames drawn anew each time, as a saver draws them.
		for (int f = 0; f < 3; f++) {
			Paint(raster, f);
			Paint(expected, f);
			overlay.FrameDrawn(true);
			DrawStraight(expected, overlay.Lines(), c.dpi);
			ASSERT_EQ(std::memcmp(raster.Bits(), expected.Bits(), raster.BitsLength()), 0) << "frame " << f;
		}
		// Fonts not known good yet: the frame is left alone.
		Paint(raster, 9);
		Paint(expected, 9);
		overlay.FrameDrawn(false);
		EXPECT_EQ(std::memcmp(raster.Bits(), expected.Bits(), raster.BitsLength()), 0);
	}
}

TEST(FpsOverlay, TheTextIsRenderedOnlyWhenItChanges)
{
	CountingFonts counting(kits::CurrentFontBackend());
	kits::SetFontBackend(&counting);
	BBitmap raster(BRect(0, 0, 199, 99), B_RGB32);
	{
		saverhost::FpsOverlay overlay(raster);
		// Every text once, however many frames show it: a render a line.
		int texts = 0, lines = 0;
		std::vector<std::string> last;
		auto frames = [&](int count) {
			for (int f = 0; f < count; f++) {
				overlay.FrameDrawn(true);
				if (overlay.Lines() != last) {
					texts++;
					last = overlay.Lines();
					lines += int(last.size());
				}
			}
		};
		frames(50);
		EXPECT_EQ(counting.renders, lines);
		// A second later the figures are renewed, and drawn: the rate and
		// the load, as the stock hacks show them.
		std::this_thread::sleep_for(std::chrono::milliseconds(1100));
		frames(50);
		ASSERT_EQ(last.size(), 2u);
		EXPECT_TRUE(std::regex_match(last[0], std::regex("FPS:  [0-9]+\\.[0-9] "))) << last[0];
		EXPECT_TRUE(std::regex_match(last[1], std::regex("Load: [0-9]+\\.[0-9]% "))) << last[1];
		EXPECT_EQ(counting.renders, lines);
		EXPECT_LE(texts, 3);
	}
	kits::UseDesktopFonts();
}
