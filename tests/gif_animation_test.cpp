// SPDX-License-Identifier: MIT
#include "files/GifAnimation.h"
#include "FailureOf.h"
#include "GifDecode.h"
#include <shared/TestCard.h>
#include "image_test_support.h"

#include <InterfaceDefs.h>

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

using qktest::Decode;
using qktest::Decoded;
using qktest::HeightOf;
using qktest::WidthOf;

namespace {

// Frame n carries its number in the top row, black and white bits, over a
// background that stays put, like a wave at rest.
std::unique_ptr<BBitmap> NumberedFrame(int32 width, int32 height, color_space space, int n)
{
	auto frame = qktest::VariedBitmap(width, height, space, 1);
	for (int32 bit = 0; bit < 16 && bit < width; bit++) {
		bool on = (n >> bit) & 1;
		kits::SetPixelAt(*frame, bit, 0, on ? rgb_color{255, 255, 255, 255} : rgb_color{0, 0, 0, 255});
	}
	return frame;
}

int NumberIn(const Decoded& d, size_t frame)
{
	int n = 0;
	for (int bit = 0; bit < 16 && bit < d.width; bit++)
		n |= (d.At(frame, bit, 0).red > 127) << bit;
	return n;
}

std::string WriteNumberedRun(const qktest::ScratchFolder& folder, bigtime_t tick, int frames)
{
	std::string path = folder / "run.gif";
	saverhost::GifAnimation gif(path, 21, 9, tick);
	for (int n = 0; n < frames; n++) {
		auto frame = NumberedFrame(21, 9, B_RGB32, n);
		gif.AddFrame(*frame);
	}
	gif.Finish();
	return path;
}

// Each row moved sideways by its own amount, as the wave does.
std::unique_ptr<BBitmap> Rotated(const BBitmap& source, int step)
{
	int32 width = WidthOf(source), height = HeightOf(source);
	auto out = std::make_unique<BBitmap>(source.Bounds(), source.ColorSpace());
	size_t pixelSize = bytes_per_pixel_of(source.ColorSpace());
	for (int32 y = 0; y < height; y++) {
		int32 shift = int32(std::lround(12 * std::sin((y + step) * 0.1))) % width;
		const uint8* from = kits::RowOf(source, y);
		uint8* to = kits::RowOf(*out, y);
		for (int32 x = 0; x < width; x++)
			std::memcpy(to + x * pixelSize, from + ((x + shift + width) % width) * pixelSize, pixelSize);
	}
	return out;
}

}  // namespace

TEST(GifAnimation, TenMillisecondTickKeepsEverySecondFrameAtTwoCentiseconds)
{
	qktest::ScratchFolder folder;
	Decoded d = Decode(WriteNumberedRun(folder, 10000, 240));
	ASSERT_EQ(d.frames.size(), 120u);
	for (size_t i = 0; i < d.frames.size(); i++) {
		EXPECT_EQ(d.delays[i], 2) << "frame " << i;
		EXPECT_EQ(NumberIn(d, i), int(2 * i)) << "frame " << i;
	}
	EXPECT_EQ(d.TotalDelay(), 240);  // 240 frames of 10 ms
	EXPECT_TRUE(d.loops);
	EXPECT_EQ(folder.Names(), std::set<std::string>{"run.gif"});

	// Only the numbered top row changes after the first frame.
	EXPECT_EQ(d.rects[0].Width, 21);
	EXPECT_EQ(d.rects[0].Height, 9);
	for (size_t i = 1; i < d.rects.size(); i++) {
		EXPECT_EQ(d.rects[i].Top, 0);
		EXPECT_EQ(d.rects[i].Height, 1);
	}
}

// Whatever the tick, delays are at least 2 cs and add up to the run's length.
TEST(GifAnimation, OtherTicksKeepTheRunsLength)
{
	const struct {
		bigtime_t tick;
		int frames;
		std::vector<int> kept;  // frame numbers the GIF shows
		std::vector<int> delays;
	} kCases[] = {
		{1000000, 3, {0, 1, 2}, {100, 100, 100}},
		{30000, 4, {0, 1, 2, 3}, {3, 3, 3, 3}},
		{15000, 10, {0, 2, 4, 6, 8}, {3, 3, 3, 3, 3}},
		// The last kept frame would show for 1 cs: the one before it gets that.
		{16667, 7, {0, 2, 3, 5}, {3, 2, 3, 3}},
		{10000, 5, {0, 2}, {2, 3}},
		{4000, 12, {0, 5}, {2, 2}},  // 4.8 cs, in whole centiseconds
		// A single frame still shows for the shortest delay viewers keep.
		{10000, 1, {0}, {2}},
	};
	for (const auto& c : kCases) {
		SCOPED_TRACE("tick " + std::to_string(c.tick) + " frames " + std::to_string(c.frames));
		qktest::ScratchFolder folder;
		Decoded d = Decode(WriteNumberedRun(folder, c.tick, c.frames));
		std::vector<int> kept;
		for (size_t i = 0; i < d.frames.size(); i++)
			kept.push_back(NumberIn(d, i));
		EXPECT_EQ(kept, c.kept);
		EXPECT_EQ(d.delays, c.delays);
	}
}

TEST(GifAnimation, PaletteFramesKeepTheSystemColoursExactly)
{
	qktest::ScratchFolder folder;
	std::string path = folder / "cmap8.gif";
	const int32 width = 13, height = 11;  // rows padded to 16 bytes
	std::vector<std::unique_ptr<BBitmap>> sources;
	saverhost::GifAnimation gif(path, width, height, 10000);
	for (int n = 0; n < 6; n++) {
		sources.push_back(qktest::VariedBitmap(width, height, B_CMAP8, uint32(n / 2)));
		gif.AddFrame(*sources.back());
	}
	gif.Finish();

	Decoded d = Decode(path);
	ASSERT_EQ(d.palette.size(), 256u);
	for (int i = 0; i < 256; i++) {
		rgb_color system = system_colors()->color_list[i];
		EXPECT_TRUE(d.palette[i].red == system.red && d.palette[i].green == system.green
			&& d.palette[i].blue == system.blue) << "entry " << i;
	}
	ASSERT_EQ(d.frames.size(), 3u);
	for (size_t f = 0; f < d.frames.size(); f++) {
		const BBitmap& source = *sources[f * 2];
		for (int32 y = 0; y < height; y++) {
			for (int32 x = 0; x < width; x++) {
				uint8 index = kits::RowOf(source, y)[x];
				ASSERT_EQ(d.frames[f][y * width + x], index) << "frame " << f << " pixel " << x << "," << y;
			}
		}
	}
}

class GifColours : public testing::TestWithParam<color_space> {};

// The test card, moved about like the wave moves it, stays close to its
// source in every colour space with one palette for the whole run.
TEST_P(GifColours, FramesDecodeCloseToTheirSource)
{
	qktest::ScratchFolder folder;
	std::string path = folder / "card.gif";
	auto card = shared::MakeTestCard(321, 181);  // odd width pads 16- and 24-bit rows
	BBitmap screen(card->Bounds(), GetParam());
	kits::ConvertBitmap(*card, screen);

	std::vector<std::unique_ptr<BBitmap>> sources;
	saverhost::GifAnimation gif(path, 321, 181, 20000);
	for (int n = 0; n < 4; n++) {
		sources.push_back(Rotated(screen, n * 7));
		gif.AddFrame(*sources.back());
	}
	gif.Finish();

	Decoded d = Decode(path);
	ASSERT_EQ(d.frames.size(), sources.size());
	for (size_t f = 0; f < sources.size(); f++) {
		double total = 0;
		int worst = 0;
		int32 width = WidthOf(*sources[f]), height = HeightOf(*sources[f]);
		for (int32 y = 0; y < height; y++) {
			for (int32 x = 0; x < width; x++) {
				rgb_color want = kits::PixelAt(*sources[f], x, y), got = d.At(f, x, y);
				for (int e : {got.red - want.red, got.green - want.green, got.blue - want.blue}) {
					total += std::abs(e);
					worst = std::max(worst, std::abs(e));
				}
			}
		}
		double mean = total / (3.0 * width * height);
		EXPECT_LT(mean, 2.0) << "frame " << f;
		EXPECT_LE(worst, 40) << "frame " << f;
	}
}

INSTANTIATE_TEST_SUITE_P(ColorSpaces, GifColours,
	testing::Values(B_RGB32, B_RGB16, B_RGB15, B_CMAP8, B_RGB24, B_GRAY8, B_RGBA32),
	[](const auto& info) { return std::string(ColorSpaceName(info.param)); });

TEST(GifAnimation, FailedRunLeavesNoFile)
{
	qktest::ScratchFolder folder;
	auto card = shared::MakeTestCard(640, 360);
	{
		// The file system fills up partway through the run.
		std::string path = folder / "full.gif";
		saverhost::GifAnimation gif(path, 640, 360, 10000);
		qktest::FileSizeLimit limit(4096);
		const std::string error = qktest::FailureOf([&]() {
			for (int n = 0; n < 6; n++)
				gif.AddFrame(*Rotated(*card, n));
			gif.Finish();
		});
		EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
		EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
		EXPECT_EQ(qktest::FailureOf([&]() { gif.Finish(); }), error);
	}
	EXPECT_TRUE(folder.Names().empty());

	// A folder in the way of the file: refused, at the latest when finishing.
	std::filesystem::create_directory(folder / "taken.gif");
	{
		saverhost::GifAnimation gif(folder / "taken.gif", 640, 360, 10000);
		EXPECT_NE(qktest::FailureOf([&]() {
			gif.AddFrame(*card);
			gif.Finish();
		}),
			"");
	}
	EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.gif"));
	EXPECT_EQ(folder.Names(), std::set<std::string>{"taken.gif"});
}

TEST(GifAnimation, UnfinishedOrEmptyRunWritesNothing)
{
	qktest::ScratchFolder folder;
	std::string path = folder / "run.gif";
	qktest::WriteAll(path, "the old contents");
	auto card = shared::MakeTestCard(64, 48);
	{
		saverhost::GifAnimation gif(path, 64, 48, 10000);
		gif.AddFrame(*card);
		gif.AddFrame(*card);
	}
	{
		saverhost::GifAnimation gif(path, 64, 48, 10000);
		const std::string error = qktest::FailureOf([&]() { gif.Finish(); });
		EXPECT_NE(error.find("no frames"), std::string::npos) << error;
	}
	{
		saverhost::GifAnimation gif(path, 64, 48, 10000);
		auto wrongSize = shared::MakeTestCard(65, 48);
		const std::string error = qktest::FailureOf([&]() { gif.AddFrame(*wrongSize); });
		EXPECT_NE(error.find("65x48"), std::string::npos) << error;
	}
	EXPECT_EQ(qktest::ReadAll(path), "the old contents");
	EXPECT_EQ(folder.Names(), std::set<std::string>{"run.gif"});
}
