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

#include <chrono>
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

// The look the overlay keeps: a black box from the left edge to the text's
// width and two margins, from the ascent and a margin above the baseline to
// the bottom, the text in white 4 pixels in, 14 points high.
void DrawStraight(BBitmap& raster, const std::string& text)
{
	BView view(raster.Bounds(), "straight", B_FOLLOW_NONE, B_WILL_DRAW);
	kits::SetViewTarget(&view, &raster);
	view.SetFontSize(14);
	font_height height;
	view.GetFontHeight(&height);
	const BRect bounds = view.Bounds();
	const float baseline = bounds.bottom - 4 - height.descent;
	view.SetHighColor(0, 0, 0);
	view.FillRect(BRect(bounds.left, baseline - height.ascent - 4,
		bounds.left + view.StringWidth(text.c_str()) + 8, bounds.bottom));
	view.SetHighColor(255, 255, 255);
	view.DrawString(text.c_str(), BPoint(bounds.left + 4, baseline));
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
		{320, 200, B_RGB32}, {321, 97, B_RGB16}, {123, 45, B_CMAP8},
		// Smaller than the box: it is cut at the frame's edges.
		{30, 9, B_RGB32},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " space "
			+ std::to_string(c.space));
		const BRect frame(0, 0, c.width - 1, c.height - 1);
		BBitmap raster(frame, c.space), expected(frame, c.space);
		saverhost::FpsOverlay overlay(raster);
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
		saverhost::FpsOverlay overlay(raster);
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
		EXPECT_EQ(counting.renders, texts);
		// A second later the figure is renewed, and drawn.
		std::this_thread::sleep_for(std::chrono::milliseconds(1100));
		frames(50);
		EXPECT_NE(last, "FPS: -");
		EXPECT_EQ(counting.renders, texts);
		EXPECT_LE(texts, 3);
	}
	kits::UseDesktopFonts();
}
