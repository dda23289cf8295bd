// SPDX-License-Identifier: MIT
// --fps's box as xscreensaver's stock hacks draw theirs: the same two lines
// (frames a second and the load) in the same type, so the same size on the
// same screen, and twice as large at twice the resolution. Checked against
// distort, one of the stock hacks, on the same server.

#include "SaverhostProcess.h"
#include "TestRules.h"
#include "XScreenSaverDaemon.h"
#include "XvfbDisplay.h"

#include "io/PngFile.h"

#include <Bitmap.h>
#include <host/Pixels.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qktest;

struct TextBox {
	int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
	bool Found() const { return right >= 0; }
};

// Where the white text lies in the screen's lower left corner.
TextBox WhiteIn(const BBitmap& screen, int width, int height)
{
	TextBox box;
	for (int y = height * 3 / 4; y < height; y++) {
		for (int x = 0; x < width / 4; x++) {
			const rgb_color c = kits::PixelAt(screen, x, y);
			if (c.red > 200 && c.green > 200 && c.blue > 200) {
				box.left = std::min(box.left, x), box.right = std::max(box.right, x);
				box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
			}
		}
	}
	return box;
}

// The text a program draws into the root window, read once it is there.
TextBox TextDrawnBy(const XvfbServer& server, const std::vector<std::string>& argv, const ScratchFolder& scratch,
	int width, int height)
{
	BackgroundProcess drawing(argv, server.Env(), "/dev/null", scratch / "drawing.txt");
	TextBox box;
	for (int attempt = 0; attempt < 60 && !box.Found(); attempt++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(250));
		const std::string shot = scratch / ("shot-" + std::to_string(attempt) + "/");
		const ProcessResult read = RunSaverhost({"run", "--screen", "x11", "--frames", "1", "--out", shot,
			"--settings", scratch / "none.settings"}, scratch.Path(), server.Env());
		if (read.status != 0)
			continue;
		// Past the first figure, which is "..." or "-".
		if (attempt < 8)
			continue;
		box = WhiteIn(*saverhost::ReadPng(shot + "frame-00000.png"), width, height);
	}
	drawing.Signal(SIGTERM);
	drawing.WaitExit(10s);
	return box;
}

TEST(DisplayFpsBox, IsTheStockHacksSizeOnTheSameScreen)
{
	QK_NEED(HaveXScreenSaver("distort") ? "" : "xscreensaver's distort is not installed (bash scripts/setup tests)");
	struct Case {
		int width, height;
		const char* dpi;
	} cases[] = {{1920, 1080, "96"}, {3840, 2160, "192"}};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + c.dpi + " dpi");
		QK_START_XVFB(server, c.width, c.height, 24, {"-dpi", c.dpi});
		ScratchFolder scratch;
		// A grey picture, so that only the text is white.
		BBitmap grey(BRect(0, 0, c.width - 1, c.height - 1), B_RGB32);
		for (int y = 0; y < c.height; y++) {
			for (int x = 0; x < c.width; x++)
				kits::SetPixelAt(grey, x, y, rgb_color{100, 100, 100, 255});
		}
		saverhost::WritePng(grey, scratch / "grey.png");
		const TextBox stock = TextDrawnBy(server,
			{std::string(kXScreenSaverHacks) + "/distort", "-root", "-fps"}, scratch, c.width, c.height);
		const TextBox ours = TextDrawnBy(server, {SAVERHOST_PATH, "run", "--root", "--fps", "--screen",
			scratch / "grey.png", "--amplitude", "1", "--settings", scratch / "none.settings"}, scratch, c.width,
			c.height);
		ASSERT_TRUE(stock.Found() && ours.Found());
		// Within a pixel or two: both figures change.
		EXPECT_NEAR(ours.left, stock.left, 2);
		EXPECT_NEAR(ours.top, stock.top, 2);
		EXPECT_NEAR(ours.bottom, stock.bottom, 2);
		EXPECT_NEAR(ours.right, stock.right, 2 * (stock.right - stock.left) / 10);
	}
}

}  // namespace
