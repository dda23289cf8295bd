// SPDX-License-Identifier: MIT
// --fps's frame rate over the frames: the same pixels as the box and text
// drawn straight onto each frame, but rendered only when the text changes.

#include "display/FpsOverlay.h"

#include <Bitmap.h>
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
#include <string>
#include <thread>

namespace {

// A frame with something in every byte, as a saver leaves it.
void Paint(BBitmap& raster, int seed)
{
	uint8* bits = static_cast<uint8*>(raster.Bits());
	for (int32 i = 0; i < raster.BitsLength(); i++)
		bits[i] = static_cast<uint8>(i * 13 + seed * 7 + i / 97);
}

// At 96 pixels an inch: 18 points are 24 pixels.
const double kPixelsPerPoint = 96.0 / 72.0;

// The look the overlay keeps, xscreensaver's: its lines in white bold
// monospace of 24 pixels, 10 pixels in from the left and above the bottom
// (and the descent), one line's height apart, on a black box a descent
// beyond the text every way.
void DrawStraight(BBitmap& raster, const std::string& text)
{
	BView view(raster.Bounds(), "straight", B_FOLLOW_NONE, B_WILL_DRAW);
	kits::SetViewTarget(&view, &raster);
	BFont font;
	ASSERT_EQ(font.SetFamilyAndStyle("DejaVu Sans Mono", "Bold"), B_OK);
	font.SetSize(24);
	view.SetFont(&font);
	font_height height;
	font.GetHeight(&height);
	const float line = std::ceil(height.ascent + height.descent), descent = std::ceil(height.descent);
	const size_t split = text.find('\n');
	const std::string lines[2] = {text.substr(0, split), text.substr(split + 1)};
	const float width = std::max(font.StringWidth(lines[0].c_str()), font.StringWidth(lines[1].c_str()));
	const BRect bounds = view.Bounds();
	const float first = bounds.bottom + 1 - 10 - descent - line;
	view.SetHighColor(0, 0, 0);
	view.FillRect(BRect(10 - descent, std::max(0.0f, first - line), std::floor(10 + width + descent - 1),
		std::min(bounds.bottom, first + line + 2 * descent - 1)));
	view.SetHighColor(255, 255, 255);
	view.DrawString(lines[0].c_str(), BPoint(10, first));
	view.DrawString(lines[1].c_str(), BPoint(10, first + line));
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
	} cases[] = {
		{320, 200, B_RGB32}, {321, 97, B_RGB16}, {223, 85, B_CMAP8},
		// Smaller than the box: it is cut at the frame's edges.
		{60, 19, B_RGB32},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " space "
			+ std::to_string(c.space));
		const BRect frame(0, 0, c.width - 1, c.height - 1);
		BBitmap raster(frame, c.space), expected(frame, c.space);
		saverhost::FpsOverlay overlay(raster, kPixelsPerPoint, [] { return 0.0; });
		// Frames drawn anew each time, as a saver draws them.
		for (int f = 0; f < 3; f++) {
			Paint(raster, f);
			Paint(expected, f);
			overlay.FrameDrawn(true);
			DrawStraight(expected, overlay.Text());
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
		saverhost::FpsOverlay overlay(raster, kPixelsPerPoint, [] { return 0.0; });
		// Every text once, however many frames show it.
		int texts = 0;
		std::string last;
		auto frames = [&](int count) {
			for (int f = 0; f < count; f++) {
				overlay.FrameDrawn(true);
				if (overlay.Text() != last) {
					texts++;
					last = overlay.Text();
				}
			}
		};
		frames(50);
		EXPECT_EQ(counting.renders, 2 * texts);
		// A second later the figure is renewed, and drawn.
		std::this_thread::sleep_for(std::chrono::milliseconds(1100));
		frames(50);
		EXPECT_EQ(last.rfind("FPS:  ", 0), 0u) << last;
		EXPECT_NE(last.find("\nLoad: "), std::string::npos) << last;
		EXPECT_EQ(counting.renders, 2 * texts);
		EXPECT_LE(texts, 3);
	}
	kits::UseDesktopFonts();
}

// The load is the share of the time the loop did not wait for its ticks, as
// xscreensaver's hacks count the time they do not sleep.
TEST(FpsOverlay, TheLoadIsTheTimeNotSpentWaitingForTheTick)
{
	BBitmap raster(BRect(0, 0, 399, 199), B_RGB32);
	const auto start = std::chrono::steady_clock::now();
	// Three quarters of every second waited.
	saverhost::FpsOverlay overlay(raster, kPixelsPerPoint, [&] {
		return 0.75 * std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	});
	overlay.FrameDrawn(true);
	std::this_thread::sleep_for(std::chrono::milliseconds(1100));
	overlay.FrameDrawn(true);
	const std::string text = overlay.Text();
	const size_t at = text.find("Load: ");
	ASSERT_NE(at, std::string::npos) << text;
	EXPECT_NEAR(std::stod(text.substr(at + 6)), 25.0, 1.0) << text;
}
