// SPDX-License-Identifier: MIT
// Pictures from files and folders on a display: the picture fills the
// screen, scaled to fit with its aspect kept, on black; a folder's pictures
// take turns after --duration.

#include <gtest/gtest.h>

#include "PictureFixtures.h"
#include "SaverhostProcess.h"
#include "XvfbDisplay.h"

#include <filesystem>
#include <set>

namespace {

using namespace qktest;

std::vector<std::string> RunArgs(std::vector<std::string> args, const ScratchFolder& scratch)
{
	std::vector<std::string> all = {SAVERHOST_PATH, "run", "--settings", scratch / "none"};
	all.insert(all.end(), args.begin(), args.end());
	return all;
}

unsigned long Pixel(Color c)
{
	return static_cast<unsigned long>(c.red) << 16 | c.green << 8 | c.blue;
}

// Whether a 24-bit X pixel is within a few steps of a colour.
bool Close(unsigned long pixel, Color c)
{
	return std::abs(int((pixel >> 16) & 0xff) - c.red) <= 6 && std::abs(int((pixel >> 8) & 0xff) - c.green) <= 6
		&& std::abs(int(pixel & 0xff) - c.blue) <= 6;
}

TEST(DisplayPictures, APictureFillsTheScreenWithItsAspectKeptOnBlack)
{
	const int width = 320, height = 240;
	QK_START_XVFB(server, width, height, 24);
	ScratchFolder scratch;
	// Twice as wide as high: 320x160 on the screen, 40 rows of black above
	// and below, none at the sides.
	const Color red = {220, 20, 20}, blue = {20, 20, 220};
	const Color halves[4] = {red, blue, red, blue};
	WriteAll(scratch / "wide.jpg", EncodeJpeg(Quadrants(640, 320, halves), {.quality = 98}));
	BackgroundProcess run(RunArgs({"--screen", scratch / "wide.jpg"}, scratch), server.Env(), scratch / "out.txt",
		scratch / "err.txt");
	ASSERT_NE(WaitForWindow(server.X(), "QK_Quaver"), 0u) << ReadAll(scratch / "err.txt");
	bool shown = false;
	const auto deadline = std::chrono::steady_clock::now() + 20s;
	while (!shown && std::chrono::steady_clock::now() < deadline) {
		const PixelGrid shot = Screenshot(server.X(), 0, 0, width, height);
		int black = 0, redOrBlue = 0, middle = 0;
		for (int y = 0; y < height; y++) {
			for (int x = 0; x < width; x++) {
				const unsigned long p = shot.At(x, y) & 0xffffff;
				if (y < 40 || y >= 200)
					black += p == 0;
				else if (y >= 48 && y < 192)
					middle++, redOrBlue += Close(p, red) || Close(p, blue);
			}
		}
		// A wave moves rows sideways: every middle row stays red and blue.
		shown = black == width * 80 && redOrBlue >= middle * 95 / 100;
		if (!shown)
			std::this_thread::sleep_for(50ms);
	}
	EXPECT_TRUE(shown) << ReadAll(scratch / "err.txt");
	run.Signal(SIGTERM);
	EXPECT_TRUE(run.WaitExit(5s));
}

TEST(DisplayPictures, AFoldersPicturesTakeTurnsAfterTheDuration)
{
	const int width = 160, height = 120;
	QK_START_XVFB(server, width, height, 24);
	ScratchFolder scratch;
	const Color colors[] = {{220, 20, 20}, {20, 220, 20}, {20, 20, 220}, {220, 220, 20}, {20, 220, 220}, {220, 20, 220}};
	std::filesystem::create_directories(scratch / "pictures");
	for (size_t i = 0; i < std::size(colors); i++)
		WriteAll(scratch / ("pictures/" + std::to_string(i) + ".webp"), EncodeWebp(Filled(width, height, colors[i])));
	BackgroundProcess run(RunArgs({"--screen", scratch / "pictures", "--duration", "1"}, scratch), server.Env(),
		scratch / "out.txt", scratch / "err.txt");
	// The middle of the screen, which the wave never carries off a plain
	// picture.
	std::set<unsigned long> seen;
	const auto deadline = std::chrono::steady_clock::now() + 20s;
	while (seen.size() < 2 && std::chrono::steady_clock::now() < deadline) {
		const unsigned long p = Screenshot(server.X(), width / 2, height / 2, 1, 1).At(0, 0) & 0xffffff;
		for (const Color& c : colors) {
			if (p == Pixel(c))
				seen.insert(p);
		}
		std::this_thread::sleep_for(50ms);
	}
	EXPECT_GE(seen.size(), 2u) << "the picture never changed\n" << ReadAll(scratch / "err.txt");
	EXPECT_TRUE(run.Running()) << ReadAll(scratch / "err.txt");
	run.Signal(SIGTERM);
	EXPECT_TRUE(run.WaitExit(5s));
	EXPECT_EQ(ReadAll(scratch / "err.txt"), "");
}

}  // namespace
