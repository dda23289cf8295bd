// SPDX-License-Identifier: MIT
// The real screen as the main screen: an X display's pixels in the colour
// space that matches it, the primary monitor, the cursor, and the test card
// when there is nothing to capture.

#include "SaverhostProcess.h"
#include "x11/ScreenRead.h"
#include "XvfbDisplay.h"

#include <Bitmap.h>
#include <Screen.h>
#include <host/MainScreen.h>
#include <host/Pixels.h>

#include <X11/extensions/Xrandr.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace qktest;

const uint8* PixelOf(const BBitmap& bitmap, int x, int y)
{
	return kits::RowOf(bitmap, y) + x * bytes_per_pixel_of(bitmap.ColorSpace());
}

// Six colours of the system palette's colour cube, with their indices.
struct CubeColour {
	uint8 r, g, b;
	uint8 index;
};
const CubeColour kCube[] = {
	{255, 0, 0, 180}, {0, 255, 0, 30}, {0, 0, 255, 5}, {0, 0, 0, 0}, {255, 255, 255, 215},
	{102, 153, 204, 2 * 36 + 3 * 6 + 4},
};

struct CaptureCase {
	int depth;
	std::vector<std::string> extra;
	color_space space;
	bool plainRead = false;  // through the socket, not shared memory
};

void PrintTo(const CaptureCase& c, std::ostream* out)
{
	*out << "depth " << c.depth << (c.extra.empty() ? "" : " grey") << (c.plainRead ? " plain" : "");
}

class DisplayCapture : public ::testing::TestWithParam<CaptureCase> {};

// A picture drawn on the root comes back unchanged: raw pixels where the
// layouts match, palette indices of the colour map's colours at depth 8,
// 8-bit channels of wider or grey visuals (which no saver takes).
TEST_P(DisplayCapture, ReadsTheRootInTheMatchingColourSpace)
{
	const CaptureCase& c = GetParam();
	const int width = 64, height = 48;
	QK_START_XVFB(server, width, height, c.depth, c.extra);
	Display* display = server.X();
	const int screen = DefaultScreen(display);

	// Indexed visuals draw with cells of the colour map.
	std::vector<unsigned long> cells;
	const bool indexed = DefaultVisual(display, screen)->c_class != TrueColor;
	if (indexed) {
		for (const CubeColour& colour : kCube) {
			XColor cell = {};
			cell.red = colour.r * 257;
			cell.green = colour.g * 257;
			cell.blue = colour.b * 257;
			ASSERT_TRUE(XAllocColor(display, DefaultColormap(display, screen), &cell));
			cells.push_back(cell.pixel);
		}
	}
	PixelGrid picture = MakeGrid(width, height, [&](int x, int y) {
		return indexed ? cells[(x + 2 * y) % cells.size()] : RowPattern(x, y, c.depth);
	});
	PutGrid(display, server.Root(), 0, 0, picture);

	if (c.plainRead)
		setenv("SAVERHOST_NO_XSHM", "1", 1);
	saverhost::X11Picture captured = saverhost::CaptureScreen(display);
	unsetenv("SAVERHOST_NO_XSHM");
	ASSERT_EQ(captured.pixels->ColorSpace(), c.space);
	ASSERT_EQ(captured.pixels->Bounds(), BRect(0, 0, width - 1, height - 1));

	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			const uint8* p = PixelOf(*captured.pixels, x, y);
			const unsigned long v = picture.At(x, y);
			SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
			switch (c.space) {
				case B_CMAP8:
					ASSERT_EQ(p[0], kCube[(x + 2 * y) % cells.size()].index);
					break;
				case B_RGB15:
				case B_RGB16:
					ASSERT_EQ(p[0] | p[1] << 8, v);
					break;
				case B_RGB32:
					ASSERT_EQ(uint32(p[0] | p[1] << 8 | p[2] << 16), v);
					ASSERT_EQ(p[3], 255);
					break;
				case B_RGB24:  // 10 bits a channel: the top 8 of each
					ASSERT_EQ(p[2], (v >> 22) & 255);
					ASSERT_EQ(p[1], (v >> 12) & 255);
					ASSERT_EQ(p[0], (v >> 2) & 255);
					break;
				case B_GRAY8: {
					XColor cell = {};
					cell.pixel = v;
					XQueryColor(display, DefaultColormap(display, screen), &cell);
					ASSERT_EQ(p[0], cell.red >> 8);
					break;
				}
				default:
					FAIL();
			}
		}
	}
}

INSTANTIATE_TEST_SUITE_P(DisplayDepths, DisplayCapture,
	::testing::Values(CaptureCase{8, {}, B_CMAP8}, CaptureCase{15, {}, B_RGB15},
		CaptureCase{16, {}, B_RGB16}, CaptureCase{24, {}, B_RGB32}, CaptureCase{30, {}, B_RGB24},
		CaptureCase{8, {"-cc", "1"}, B_GRAY8}, CaptureCase{16, {}, B_RGB16, true},
		CaptureCase{24, {}, B_RGB32, true}),
	[](const ::testing::TestParamInfo<CaptureCase>& info) {
		return "Depth" + std::to_string(info.param.depth) + (info.param.extra.empty() ? "" : "Grey")
			+ (info.param.plainRead ? "Plain" : "");
	});

// A display the saver cannot take ends the run with status 1, saying what
// the display is.
TEST(DisplayCaptureRun, AnUnsupportedVisualIsRefused)
{
	QK_START_XVFB(server, 64, 48, 30);
	ScratchFolder scratch;
	ProcessResult result = RunSaverhost({"run", "--out", "none", "--settings", scratch / "none"},
		scratch.Path(), server.Env());
	EXPECT_EQ(result.status, 1);
	EXPECT_TRUE(IsOneSaverhostLine(result.err));
	EXPECT_NE(result.err.find("refused to start on the display's 30-bit TrueColor screen"),
		std::string::npos) << result.err;
}

// The primary monitor is the screen, and the cursor lands where the pointer
// is on it; ReadBitmap draws it only when asked.
TEST(DisplayCaptureMonitor, PrimaryMonitorAndCursor)
{
	QK_START_XVFB(server, 320, 240, 24);
	Display* display = server.X();
	PixelGrid picture = MakeGrid(320, 240, [](int x, int y) { return RowPattern(x, y, 24); });
	PutGrid(display, server.Root(), 0, 0, picture);

	XRRMonitorInfo* monitor = XRRAllocateMonitor(display, 0);
	monitor->name = XInternAtom(display, "QK-TEST", False);
	monitor->primary = True;
	monitor->x = 100;
	monitor->y = 50;
	monitor->width = 120;
	monitor->height = 80;
	monitor->mwidth = 100;
	monitor->mheight = 60;
	XRRSetMonitor(display, server.Root(), monitor);
	XFree(monitor);
	XWarpPointer(display, None, server.Root(), 0, 0, 0, 0, 150, 90);
	XSync(display, False);

	saverhost::X11Picture captured = saverhost::CaptureScreen(display);
	ASSERT_EQ(captured.pixels->Bounds(), BRect(0, 0, 119, 79));
	for (int y = 0; y < 80; y++) {
		for (int x = 0; x < 120; x++)
			ASSERT_EQ(kits::PixelAt(*captured.pixels, x, y).red, (picture.At(100 + x, 50 + y) >> 16) & 255);
	}
	ASSERT_NE(captured.cursor, nullptr);
	EXPECT_EQ(captured.cursor->position, BPoint(50, 40));

	BRect frame = captured.pixels->Bounds();
	BBitmap plain(frame, B_RGB32), withCursor(frame, B_RGB32);
	kits::SetMainScreen(std::move(captured.pixels));
	kits::SetMainScreenCursor(std::move(captured.cursor));
	BScreen screen(B_MAIN_SCREEN_ID);
	EXPECT_EQ(screen.ReadBitmap(&plain, false), B_OK);
	EXPECT_EQ(screen.ReadBitmap(&withCursor, true), B_OK);
	kits::ClearMainScreen();

	// The cursor image is at most 64 pixels on a side around its hot spot.
	int changed = 0;
	for (int y = 0; y < 80; y++) {
		for (int x = 0; x < 120; x++) {
			rgb_color a = kits::PixelAt(plain, x, y), b = kits::PixelAt(withCursor, x, y);
			ASSERT_EQ(a.red, (picture.At(100 + x, 50 + y) >> 16) & 255);
			if (a != b) {
				changed++;
				EXPECT_LT(std::abs(x - 50), 64);
				EXPECT_LT(std::abs(y - 40), 64);
			}
		}
	}
	EXPECT_GT(changed, 0);
}

// Nothing to capture: a warning, and the run goes on with the test card.
TEST(ScreenCaptureFallback, WarnsAndShowsTheTestCard)
{
	ScratchFolder scratch;
	const std::map<std::string, std::string> cases[] = {
		{{"WAYLAND_DISPLAY", "wayland-qk-test"}},
		{},
	};
	for (const auto& env : cases) {
		ProcessResult result = RunSaverhost(
			{"run", "--screen", "x11", "--frames", "2", "--out", "none", "--settings", scratch / "none"},
			scratch.Path(), env);
		EXPECT_EQ(result.status, 0) << result.err;
		EXPECT_NE(result.err.find("saverhost: warning: cannot capture the screen"), std::string::npos)
			<< result.err;
		EXPECT_NE(result.err.find("test card"), std::string::npos) << result.err;
		if (env.count("WAYLAND_DISPLAY")) {
			EXPECT_NE(result.err.find("Wayland"), std::string::npos) << result.err;
		}
	}
}

}  // namespace
