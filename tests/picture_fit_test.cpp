// SPDX-License-Identifier: MIT
// A picture scaled to fit a screen or a window: centred, its aspect kept,
// on black, and averaged when it shrinks.

#include "PictureFixtures.h"

#include "sources/PictureFit.h"

#include <gtest/gtest.h>

namespace {

using namespace qktest;
using saverhost::FitPicture;
using saverhost::Size;

std::unique_ptr<BBitmap> Bitmap(int width, int height, const std::function<Color(int, int)>& color)
{
	auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, width - 1, height - 1), B_RGB32);
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			const Color c = color(x, y);
			kits::SetPixelAt(*bitmap, x, y, rgb_color{c.red, c.green, c.blue, 255});
		}
	}
	return bitmap;
}

TEST(PictureFit, CentresThePictureWithItsAspectKeptOnBlack)
{
	struct Case {
		Size picture, frame;
		int left, top, width, height;
	};
	const Case cases[] = {
		{{400, 300}, {800, 300}, 200, 0, 400, 300},  // fits its height exactly: copied
		{{400, 300}, {200, 300}, 0, 75, 200, 150},   // shrinks to the width
		{{100, 50}, {640, 480}, 0, 80, 640, 320},    // grows
		{{50, 100}, {640, 480}, 200, 0, 240, 480},
		{{3000, 2}, {100, 100}, 0, 49, 100, 1},      // never thinner than a pixel
		{{64, 64}, {64, 64}, 0, 0, 64, 64},
	};
	const Color color = {180, 60, 200};
	for (const Case& c : cases) {
		SCOPED_TRACE(saverhost::SizeText(c.picture) + " into " + saverhost::SizeText(c.frame));
		const auto picture = Bitmap(c.picture.width, c.picture.height, [&](int, int) { return color; });
		const std::unique_ptr<BBitmap> fit = FitPicture(*picture, c.frame);
		ASSERT_EQ(kits::WidthOf(*fit), c.frame.width);
		ASSERT_EQ(kits::HeightOf(*fit), c.frame.height);
		for (int y = 0; y < c.frame.height; y++) {
			for (int x = 0; x < c.frame.width; x++) {
				const bool inside = x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
				// Edges as bright as the middle: nothing from outside the
				// picture is averaged in.
				ASSERT_TRUE(Near(PixelOf(*fit, x, y), inside ? color : Color{0, 0, 0}, 0)) << "at " << x << "," << y;
			}
		}
	}
}

TEST(PictureFit, AveragesWhatItShrinksAndKeepsColoursWhereItGrows)
{
	// One lit pixel in each 4x4 block: shrunk to a quarter, each pixel is
	// the sixteenth of it that an average gives, where sampling one point
	// or interpolating between a few would give black, a quarter or all.
	const auto dots = Bitmap(400, 400, [](int x, int y) {
		return x % 4 == 1 && y % 4 == 1 ? Color{255, 255, 255} : Color{0, 0, 0};
	});
	const std::unique_ptr<BBitmap> dim = FitPicture(*dots, {100, 100});
	for (int y = 0; y < 100; y += 3) {
		for (int x = 0; x < 100; x += 3)
			ASSERT_TRUE(Near(PixelOf(*dim, x, y), {16, 16, 16}, 2)) << "at " << x << "," << y;
	}

	const auto quadrants = Bitmap(40, 30, [](int x, int y) { return kQuadrantColors[(y >= 15 ? 2 : 0) + (x >= 20 ? 1 : 0)]; });
	const std::unique_ptr<BBitmap> grown = FitPicture(*quadrants, {400, 300});
	for (int q = 0; q < 4; q++)
		EXPECT_TRUE(Near(PixelOf(*grown, 100 + q % 2 * 200, 75 + q / 2 * 150), kQuadrantColors[q], 0)) << q;
}

}  // namespace
