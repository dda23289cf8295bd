// SPDX-License-Identifier: MIT
// The page's pixels: what the canvas gets of a view in each colour space is
// what saverhost's PNG file of it holds, row padding left out, and what the
// page's own runs draw.

#include "QK_Quaver.h"
#include <shared/Rgba.h>
#include <shared/ShareableRaster.h>
#include <shared/TestCard.h>
#include "SaverFixture.h"
#include "image_test_support.h"
#include "io/PngFile.h"

#include <View.h>
#include <host/Pixels.h>
#include <host/ShownFrame.h>
#include <host/ViewTarget.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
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

// The page's 2D canvas takes the view's bytes as they are when the screen is
// laid out in its order (red first) under the kits' B_RGB32, and the saver
// draws straight into the view's raster (its work bitmap over the raster's
// pixels): the wave only moves whole pixels, so every frame, the first (the
// snapshot drawn, then moved) and those after a stop and a start, is the
// kits' own frame, drawn the usual way, in RGBA.
TEST(WebRgba, ThePagesRunGivesTheKitsFramesInTheCanvasOrder)
{
	std::unique_ptr<BBitmap> pattern = qktest::PatternBitmap(7, 3, B_RGB32);
	std::vector<uint8> rgba;
	shared::ToRgba(*pattern, &rgba);
	ASSERT_TRUE(shared::ToCanvasOrder(pattern.get()));
	EXPECT_EQ(std::memcmp(pattern->Bits(), rgba.data(), rgba.size()), 0);
	std::unique_ptr<BBitmap> other = qktest::PatternBitmap(7, 3, B_RGB16);
	std::unique_ptr<BBitmap> before = qktest::CopyOf(*other);
	EXPECT_FALSE(shared::ToCanvasOrder(other.get()));
	EXPECT_EQ(std::memcmp(other->Bits(), before->Bits(), other->BitsLength()), 0);

	const int32 kFrames = 12, kRestartAt = 7;
	for (const auto& size : {std::pair<int32, int32>{1, 1}, {641, 37}}) {
		// Named copies: lambdas below cannot capture structured bindings before C++20.
		const int32 width = size.first, height = size.second;
		SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
		// Both runs the same: frames, then a stop and a start, frames again.
		const auto run = [&](bool asThePage, const std::function<void(int32, const BBitmap&)>& seen) {
			std::unique_ptr<BBitmap> screen = shared::MakeTestCard(width, height);
			if (asThePage)
				shared::ToCanvasOrder(screen.get());
			qktest::MainScreenScope scope(std::move(screen));
			BMessage settings;
			settings.AddInt32("amplitude", 30);
			settings.AddInt32("frequency", 7);
			settings.AddInt32("pause", 1);
			BScreenSaver* saver = instantiate_screen_saver(&settings, 0);
			const BRect bounds(0, 0, width - 1, height - 1);
			std::unique_ptr<BBitmap> raster = asThePage ? shared::MakeShareableRaster(bounds, B_RGB32)
														: std::make_unique<BBitmap>(bounds, B_RGB32);
			ASSERT_NE(raster, nullptr);
			{
				BView view(bounds, "page", B_FOLLOW_ALL, B_WILL_DRAW);
				kits::SetViewTarget(&view, raster.get());
				const auto start = [&]() {
					std::optional<kits::ShownFrameOffer> offer;
					if (asThePage)
						offer.emplace(raster.get());
					ASSERT_EQ(saver->StartSaver(&view, false), B_OK);
					EXPECT_EQ(kits::ShownFrameOf(raster.get()) != nullptr, asThePage);
				};
				start();
				for (int32 frame = 0, drawn = 0; drawn < kFrames; frame++, drawn++) {
					if (drawn == kRestartAt) {
						saver->StopSaver();
						EXPECT_EQ(kits::ShownFrameOf(raster.get()), nullptr);
						start();
						frame = 0;
					}
					saver->Draw(&view, frame);
					seen(drawn, *raster);
				}
				saver->StopSaver();
			}
			delete saver;
		};
		std::vector<std::vector<uint8>> expected(kFrames);
		run(false, [&](int32 drawn, const BBitmap& raster) { shared::ToRgba(raster, &expected[drawn]); });
		run(true, [&](int32 drawn, const BBitmap& raster) {
			ASSERT_EQ(static_cast<size_t>(raster.BitsLength()), expected[drawn].size());
			EXPECT_EQ(std::memcmp(raster.Bits(), expected[drawn].data(), expected[drawn].size()), 0)
				<< "frame " << drawn;
		});
	}
}
