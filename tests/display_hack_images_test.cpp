// SPDX-License-Identifier: MIT
// What an image hack shows under xscreensaver's daemon, blanked or locked,
// by the user's image choices: the desktop only when grabbing it is allowed,
// else a picture from the folder, else one that shows nothing of the screen.
// xscreensaver's own distort passes the same test, which shows that the
// test is fair.

#include <gtest/gtest.h>

#include "PictureFixtures.h"
#include "XScreenSaverDaemon.h"
#include "XvfbDisplay.h"

#include <filesystem>

namespace {

using namespace qktest;

const unsigned long kDesktopColors[2] = {0x12ab34, 0xcd0e5f};

// The desktop: a window over the screen in two colours, squares of 8
// pixels, which no hack draws of its own.
Window PaintDesktop(Display* display, int width, int height)
{
	Pixmap pattern = XCreatePixmap(display, DefaultRootWindow(display), width, height, 24);
	GC gc = XCreateGC(display, pattern, 0, NULL);
	for (int y = 0; y < height; y += 8) {
		for (int x = 0; x < width; x += 8) {
			XSetForeground(display, gc, kDesktopColors[(x / 8 + y / 8) % 2]);
			XFillRectangle(display, pattern, gc, x, y, 8, 8);
		}
	}
	XFreeGC(display, gc);
	XSetWindowAttributes attributes;
	attributes.background_pixmap = pattern;
	Window desktop = XCreateWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, CopyFromParent,
		InputOutput, CopyFromParent, CWBackPixmap, &attributes);
	XMapWindow(display, desktop);
	XSync(display, False);
	return desktop;
}

// Whether a window other than the desktop covers the whole screen: the
// daemon's, once it has blanked it.
bool Covered(Display* display, Window desktop, int width, int height)
{
	qktest::IgnoreXErrors windowsComeAndGo(display);
	Window root, parent, *children = NULL;
	unsigned int count = 0;
	bool covered = false;
	if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
		for (unsigned int i = 0; i < count && !covered; i++) {
			XWindowAttributes a;
			covered = children[i] != desktop && XGetWindowAttributes(display, children[i], &a)
				&& a.map_state == IsViewable && a.x <= 0 && a.y <= 0 && a.x + a.width >= width
				&& a.y + a.height >= height;
		}
		if (children != NULL)
			XFree(children);
	}
	return covered;
}

// How much of a screenshot is the desktop's colours, black, and a colour.
struct Census {
	double desktop = 0, black = 0, color = 0;
};

Census Count(const PixelGrid& shot, unsigned long color)
{
	Census census;
	for (unsigned long pixel : shot.pixels) {
		pixel &= 0xffffff;
		census.desktop += pixel == kDesktopColors[0] || pixel == kDesktopColors[1];
		census.black += pixel == 0;
		int off = 0;
		for (int shift = 0; shift < 24; shift += 8)
			off = std::max(off, std::abs(int((pixel >> shift) & 0xff) - int((color >> shift) & 0xff)));
		census.color += off <= 6;
	}
	const double all = double(shot.pixels.size());
	census.desktop /= all, census.black /= all, census.color /= all;
	return census;
}

enum Expect { kDesktop, kNothingOfIt, kThePicture };

struct HackCase {
	const char* name;
	const char* hack;  // a stock hack's name, or empty for qk-quaver
	std::string preferences;
	Expect expect;
	bool lock = false;
};

class DisplayHackImages : public ::testing::TestWithParam<HackCase> {};

const int kWidth = 320, kHeight = 240;
// The folder's one picture, of the screen's shape.
const unsigned long kPictureColor = 0x285ac8;

TEST_P(DisplayHackImages, ShowsTheDesktopOnlyWhenTheUserAllowsIt)
{
	const HackCase& c = GetParam();
	const std::string hack = c.hack[0] != '\0' ? c.hack : "qk-quaver";
	QK_NEED(HaveXScreenSaver(c.hack) ? "" : "xscreensaver or " + hack + " is not installed (bash scripts/setup tests)");
	QK_START_XVFB(server, kWidth, kHeight, 24);
	const Window desktop = PaintDesktop(server.X(), kWidth, kHeight);

	ScratchFolder home;
	std::filesystem::create_directories(home / "Pictures/2026");
	WriteAll(home / "Pictures/2026/photo.jpg",
		EncodeJpeg(Filled(kWidth * 2, kHeight * 2, {0x28, 0x5a, 0xc8}), {.quality = 98}));
	WriteAll(home / "Pictures/notes.txt", "not a picture");
	std::string preferences = c.preferences;
	preferences += "imageDirectory: " + home / "Pictures" + "\n";
	ScratchFolder installed;
	std::string path = kXScreenSaverHacks;
	if (c.hack[0] == '\0') {
		std::string why;
		const std::string hacks = HackFolderForDaemon(installed, &why);
		ASSERT_FALSE(hacks.empty()) << why;
		path = hacks + ":" + path;
	}
	XScreenSaverDaemon daemon(server, home, hack + " --root", preferences, path);
	ASSERT_TRUE(daemon.Command({"-time"})) << "the daemon did not start\n" << daemon.Log();
	ASSERT_TRUE(daemon.Command({c.lock ? "-lock" : "-activate"})) << daemon.Log();

	// From the moment the daemon's window covers the screen, every
	// screenshot is checked, until the hack has drawn for a while.
	bool blanked = false, drawn = false;
	int drawnShots = 0;
	Census last;
	auto deadline = std::chrono::steady_clock::now() + 30s;
	while (std::chrono::steady_clock::now() < deadline && drawnShots < 10) {
		blanked = blanked || Covered(server.X(), desktop, kWidth, kHeight);
		if (!blanked) {
			std::this_thread::sleep_for(20ms);
			continue;
		}
		last = Count(Screenshot(server.X(), 0, 0, kWidth, kHeight), kPictureColor);
		if (c.expect != kDesktop) {
			ASSERT_LT(last.desktop, 0.01) << "the desktop shows through " << hack << "\n" << daemon.Log();
		}
		if (c.expect == kDesktop)
			drawn = drawn || last.desktop > 0.3;
		else if (c.expect == kThePicture)
			drawn = drawn || last.color > 0.5;
		else
			drawn = drawn || last.black < 0.7;
		drawnShots += drawn ? 1 : 0;
		std::this_thread::sleep_for(100ms);
	}
	EXPECT_TRUE(blanked) << daemon.Log();
	EXPECT_TRUE(drawn) << hack << " showed no " << (c.expect == kDesktop ? "desktop" : "picture")
					   << ": desktop " << last.desktop << ", black " << last.black << ", picture " << last.color
					   << "\n" << daemon.Log();
}

const char* const kGrab = "grabDesktopImages: True\nchooseRandomImages: False\n";
const char* const kNoGrab = "grabDesktopImages: False\nchooseRandomImages: False\n";
const char* const kFolder = "grabDesktopImages: False\nchooseRandomImages: True\n";

INSTANTIATE_TEST_SUITE_P(DisplayHackImages, DisplayHackImages,
	::testing::Values(HackCase{"DistortGrabbing", "distort", kGrab, kDesktop},
		HackCase{"DistortNotGrabbing", "distort", kNoGrab, kNothingOfIt},
		HackCase{"QuaverGrabbing", "", kGrab, kDesktop},
		HackCase{"QuaverNotGrabbing", "", kNoGrab, kNothingOfIt},
		HackCase{"QuaverNotGrabbingLocked", "", kNoGrab, kNothingOfIt, true},
		HackCase{"QuaverFromTheFolder", "", kFolder, kThePicture},
		// Debian's defaults, from its app-defaults file: nothing grabbed.
		HackCase{"QuaverByDefault", "", "", kNothingOfIt}),
	[](const ::testing::TestParamInfo<HackCase>& info) { return std::string(info.param.name); });

}  // namespace
