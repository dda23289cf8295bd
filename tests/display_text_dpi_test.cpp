// SPDX-License-Identifier: MIT
// The resolution the desktop's text is set at, as Xft takes it: Xft.dpi in
// the server's resources, else the screen's pixels over its millimetres;
// --fps's letters are drawn at it, as the stock hacks' are.

#include "XvfbDisplay.h"
#include "x11/TextDpi.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <string>

namespace {

using namespace qktest;

TEST(DisplayTextDpi, TheResourceElseTheScreensOwn)
{
	for (const char* dpi : {"100", "192"}) {
		SCOPED_TRACE(dpi);
		QK_START_XVFB(server, 640, 480, 24, {"-dpi", dpi});
		Display* display = XOpenDisplay(server.Name().c_str());
		ASSERT_NE(display, nullptr);
		// The server keeps whole millimetres: 480 rows at 192 dpi are 64 mm, 190.5 dpi.
		EXPECT_NEAR(saverhost::ScreenTextDpi(display), std::stof(dpi), 2);
		XCloseDisplay(display);
		// What xrdb would set wins, read as a connection opens.
		const std::string resources = "Xft.dpi: 144\n";
		XChangeProperty(server.X(), server.Root(), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
			reinterpret_cast<const unsigned char*>(resources.data()), int(resources.size()));
		XSync(server.X(), False);
		display = XOpenDisplay(server.Name().c_str());
		ASSERT_NE(display, nullptr);
		EXPECT_FLOAT_EQ(saverhost::ScreenTextDpi(display), 144);
		XCloseDisplay(display);
	}
}

}  // namespace
