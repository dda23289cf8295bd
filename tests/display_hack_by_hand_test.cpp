// SPDX-License-Identifier: MIT
// qk-quaver started by hand, as a user tries an xscreensaver hack from a
// terminal: a window of the stock hacks' size showing what the image
// settings allow, the desktop scaled into it; --fullscreen still covers the
// screen.

#include "SaverhostProcess.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <chrono>
#include <string>

namespace {

using namespace qktest;
using namespace std::chrono_literals;

// The hack's window, once shown, and its size.
struct Shown {
	Window window = 0;
	int width = 0, height = 0;
};

Shown WaitForTheHack(Display* display)
{
	Shown shown;
	shown.window = WaitForWindow(display, "QK_Quaver", 30s);
	XWindowAttributes attributes;
	if (shown.window != 0 && XGetWindowAttributes(display, shown.window, &attributes)) {
		shown.width = attributes.width;
		shown.height = attributes.height;
	}
	return shown;
}

TEST(DisplayHackByHand, OpensAWindowOfTheStockHacksSizeShowingTheDesktop)
{
	QK_START_XVFB(server, 1600, 900, 24);
	Display* display = server.X();
	// A desktop of one colour: scaled into the window, the wave leaves it so.
	XSetWindowBackground(display, server.Root(), 0x3080c0);
	XClearWindow(display, server.Root());
	XSync(display, False);
	ScratchFolder scratch;
	const std::string home = GrabbingHome(scratch);
	BackgroundProcess hack({QK_HACK_PATH, "--frames", "400"}, server.Env({{"HOME", home}}),
		scratch / "out.txt", scratch / "err.txt");
	const Shown shown = WaitForTheHack(display);
	ASSERT_NE(shown.window, 0u) << ReadAll(scratch / "err.txt");
	EXPECT_EQ(shown.width, 1280);
	EXPECT_EQ(shown.height, 720);
	// The desktop, not the test card: the middle of the window is its colour.
	bool desktop = false;
	for (auto deadline = std::chrono::steady_clock::now() + 10s; !desktop && std::chrono::steady_clock::now() < deadline;) {
		XImage* image = XGetImage(display, shown.window, 640, 360, 1, 1, AllPlanes, ZPixmap);
		desktop = image != nullptr && (XGetPixel(image, 0, 0) & 0xffffff) == 0x3080c0;
		if (image != nullptr)
			XDestroyImage(image);
		std::this_thread::sleep_for(20ms);
	}
	EXPECT_TRUE(desktop);
}

TEST(DisplayHackByHand, FullScreenStillByItsSwitch)
{
	QK_START_XVFB(server, 640, 360, 24);
	ScratchFolder scratch;
	BackgroundProcess hack({QK_HACK_PATH, "--fullscreen", "--frames", "400"},
		server.Env({{"HOME", GrabbingHome(scratch)}}), scratch / "out.txt", scratch / "err.txt");
	const Shown shown = WaitForTheHack(server.X());
	ASSERT_NE(shown.window, 0u) << ReadAll(scratch / "err.txt");
	EXPECT_EQ(shown.width, 640);
	EXPECT_EQ(shown.height, 360);
}

}  // namespace
