// SPDX-License-Identifier: MIT
// The page's pixels: what the canvas gets of a view in each colour space is
// what saverhost's PNG file of it holds, row padding left out.

#include <shared/Rgba.h>
#include "SaverFixture.h"
#include "image_test_support.h"
#include "io/PngFile.h"

#include <host/Pixels.h>

#include <gtest/gtest.h>

#include <vector>

TEST(WebRgba, EveryColourSpaceAsItsPngFile)
{
	qktest::ScratchFolder dir;
	// Five pixels a row: padded rows in cmap8, rgb15 and rgb16.
	for (color_space space : {B_RGB32, B_RGB16, B_RGB15, B_CMAP8}) {
		SCOPED_TRACE(static_cast<int>(space));
		std::unique_ptr<BBitmap> view = qktest::PatternBitmap(5, 3, space);
		saverhost::WritePng(*view, dir / "view.png");
		std::unique_ptr<BBitmap> file = saverhost::ReadPng(dir / "view.png");
		ASSERT_NE(file, nullptr);
		std::vector<uint8> rgba;
		shared::ToRgba(*view, &rgba);
		ASSERT_EQ(rgba.size(), 5u * 3 * 4);
		for (int32 y = 0; y < 3; y++) {
			for (int32 x = 0; x < 5; x++) {
				const rgb_color c = kits::PixelAt(*file, x, y);
				const uint8* p = &rgba[(y * 5 + x) * 4];
				EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}),
					(std::vector<int>{c.red, c.green, c.blue, 255}))
					<< "at " << x << "," << y;
			}
		}
	}
}
