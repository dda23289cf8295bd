// SPDX-License-Identifier: MIT
// Frames on screen are the frames written to files: the root window read
// back after a run holds exactly the last frame that --out writes for the
// same screen, whichever way the pixels reach the server.

#include "io/PngFile.h"
#include "SaverhostProcess.h"
#include "XvfbDisplay.h"

#include <Bitmap.h>
#include <host/Pixels.h>

#include <gtest/gtest.h>

namespace {

using namespace qktest;

struct FramesCase {
	const char* name;
	int depth;
	const char* colorSpace;  // of the run: the display's own layout, or one to convert
	bool sharedMemory;
	// The run on screen reads the root it then draws in (its own layout,
	// so the picture stays where the server put it), instead of the test card.
	bool readsRoot = false;
};

// A file of what the root shows, in rgb32: 5- and 6-bit channels widened by
// repeating their bits, so that narrowing them again is exact.
void WriteRootPicture(const PixelGrid& grid, int depth, const std::string& path)
{
	BBitmap picture(BRect(0, 0, grid.width - 1, grid.height - 1), B_RGB32);
	auto widen = [](unsigned long v, int bits) {
		return static_cast<uint8>(v << (8 - bits) | v >> (2 * bits - 8));
	};
	for (int y = 0; y < grid.height; y++) {
		for (int x = 0; x < grid.width; x++) {
			const unsigned long v = grid.At(x, y);
			rgb_color c = depth == 16
				? rgb_color{widen(v >> 11 & 31, 5), widen(v >> 5 & 63, 6), widen(v & 31, 5), 255}
				: rgb_color{uint8(v >> 16), uint8(v >> 8), uint8(v), 255};
			kits::SetPixelAt(picture, x, y, c);
		}
	}
	saverhost::WritePng(picture, path);
}

void PrintTo(const FramesCase& c, std::ostream* out)
{
	*out << c.name;
}

class DisplayFrames : public ::testing::TestWithParam<FramesCase> {};

TEST_P(DisplayFrames, TheRootShowsTheLastFrameThatAFileGets)
{
	const FramesCase& c = GetParam();
	const int width = 320, height = 200;
	const std::string frames = "9";
	QK_START_XVFB(server, width, height, c.depth);
	ScratchFolder scratch;
	const std::vector<std::string> wave = {"--settings", scratch / "none.settings", "--set",
		"amplitude=30", "--set", "pause=1", "--set", "frequency=7", "--frames", frames};
	const std::vector<std::string> space = {"--color-space", c.colorSpace};
	std::vector<std::string> screen = {"--screen", "testcard"};
	if (c.readsRoot) {
		const PixelGrid root = MakeGrid(width, height, [&](int x, int y) { return RowPattern(x, y, c.depth); });
		PutGrid(server.X(), DefaultRootWindow(server.X()), 0, 0, root);
		WriteRootPicture(root, c.depth, scratch / "root.png");
		screen = {"--screen", scratch / "root.png"};
	}

	std::vector<std::string> onScreen = {"run", "--root"};
	onScreen.insert(onScreen.end(), wave.begin(), wave.end());
	// Reading the root, the run takes the display's own colour space.
	if (!c.readsRoot) {
		onScreen.insert(onScreen.end(), space.begin(), space.end());
		onScreen.insert(onScreen.end(), screen.begin(), screen.end());
	}
	std::map<std::string, std::string> more;
	if (!c.sharedMemory)
		more["SAVERHOST_NO_XSHM"] = "1";
	ProcessResult shown = RunSaverhost(onScreen, scratch.Path(), server.Env(more));
	ASSERT_EQ(shown.status, 0) << shown.err;
	PixelGrid shot = Screenshot(server.X(), 0, 0, width, height);

	std::vector<std::string> toFiles = {"run", "--out", scratch / "frames/"};
	if (!c.readsRoot)
		toFiles.insert(toFiles.end(), {"--size", "320x200"});
	toFiles.insert(toFiles.end(), wave.begin(), wave.end());
	toFiles.insert(toFiles.end(), space.begin(), space.end());
	toFiles.insert(toFiles.end(), screen.begin(), screen.end());
	ProcessResult written = RunSaverhost(toFiles, scratch.Path());
	ASSERT_EQ(written.status, 0) << written.err;
	std::unique_ptr<BBitmap> last = saverhost::ReadPng(scratch / "frames/frame-00008.png");
	ASSERT_TRUE(last);

	int differing = 0;
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			rgb_color p = kits::PixelAt(*last, x, y);
			// The file widens 5- and 6-bit channels by repeating their bits;
			// narrowing them again is exact.
			unsigned long expected = c.depth == 16
				? (p.red >> 3) << 11 | (p.green >> 2) << 5 | p.blue >> 3
				: static_cast<unsigned long>(p.red) << 16 | p.green << 8 | p.blue;
			if (shot.At(x, y) != expected && differing++ < 5)
				ADD_FAILURE() << "pixel " << x << "," << y << ": 0x" << std::hex << shot.At(x, y)
							  << " on screen, 0x" << expected << " in the file";
		}
	}
	EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(DisplayFramesCases, DisplayFrames,
	::testing::Values(FramesCase{"Shared24", 24, "rgb32", true},
		FramesCase{"Shared16", 16, "rgb16", true},
		FramesCase{"Converted24", 24, "rgb16", true},
		FramesCase{"Converted16", 16, "rgb32", true},
		FramesCase{"Plain24", 24, "rgb32", false},
		FramesCase{"RootRead24", 24, "rgb32", true, true},
		FramesCase{"RootRead16", 16, "rgb16", true, true}),
	[](const ::testing::TestParamInfo<FramesCase>& info) { return std::string(info.param.name); });

// A run over the root shows the view from the memory the root was read
// into; a saver that draws into its view before it reads the screen still
// reads the screen, not its own drawing.
TEST(DisplayFramesRootRead, ASaverDrawingBeforeItReadsTheScreenReadsTheScreen)
{
	const int width = 160, height = 100;
	QK_START_XVFB(server, width, height, 24);
	const PixelGrid root = MakeGrid(width, height, [](int x, int y) { return RowPattern(x, y, 24); });
	PutGrid(server.X(), DefaultRootWindow(server.X()), 0, 0, root);
	ScratchFolder scratch;
	ProcessResult shown = RunSaverhost({"run", QK_EARLY_DRAW_SAVER_PATH, "--root", "--frames", "3",
										   "--settings", scratch / "none.settings"},
		scratch.Path(), server.Env());
	ASSERT_EQ(shown.status, 0) << shown.err;
	EXPECT_EQ(Screenshot(server.X(), 0, 0, width, height).pixels, root.pixels);
}

}  // namespace
