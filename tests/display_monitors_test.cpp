// SPDX-License-Identifier: MIT
// The monitors of an X screen: RandR's list, the primary one, the one under
// the pointer and the parts of the screen no monitor shows.

#include <gtest/gtest.h>

#include "VirtualMonitors.h"
#include "XvfbDisplay.h"

#include "x11/Monitors.h"

namespace {

using namespace qktest;
using saverhost::Monitor;

std::string Describe(const std::vector<Monitor>& monitors)
{
	std::string text;
	for (const Monitor& m : monitors) {
		text += m.name + " " + std::to_string(m.width) + "x" + std::to_string(m.height) + "+" + std::to_string(m.x) + "+"
			+ std::to_string(m.y) + (m.primary ? " primary" : "") + "; ";
	}
	return text;
}

TEST(DisplayMonitors, ListsRandrsMonitorsClippedOnceEachWithOnePrimary)
{
	QK_START_XVFB(server, 3000, 1200, 24);
	// One screen alone is one monitor over all of it, and primary.
	EXPECT_EQ(Describe(saverhost::ListMonitors(server.X())), "screen 3000x1200+0+0 primary; ");
	EXPECT_EQ(Describe(saverhost::ListCrtcMonitors(server.X())), "CRTC 0 3000x1200+0+0 primary; ");

	SetMonitors(server.X(), {{"LEFT", 0, 0, 1920, 1200}, {"RIGHT", 1920, 0, 1080, 720}, {"CLONE", 0, 0, 1920, 1200}});
	// RandR's order; a copy of another is left out.
	const std::vector<Monitor> monitors = saverhost::ListMonitors(server.X());
	EXPECT_EQ(Describe(monitors), "LEFT 1920x1200+0+0 primary; RIGHT 1080x720+1920+0; ");

	SetMonitors(server.X(), {{"RIGHT", 1920, 0, 1080, 720, true}});
	const std::vector<Monitor> marked = saverhost::ListMonitors(server.X());
	ASSERT_GE(marked.size(), 2u) << Describe(marked);
	EXPECT_TRUE(marked[saverhost::PrimaryMonitorIndex(marked)].name == "RIGHT") << Describe(marked);
}

TEST(DisplayMonitors, FindsTheMonitorUnderThePointerAndWhatNoMonitorShows)
{
	QK_START_XVFB(server, 3000, 1200, 24);
	SetMonitors(server.X(), {{"LEFT", 0, 0, 1920, 1200}, {"RIGHT", 1920, 0, 1080, 720, true}});
	const std::vector<Monitor> monitors = saverhost::ListMonitors(server.X());
	ASSERT_EQ(monitors.size(), 2u) << Describe(monitors);
	struct Case {
		int x, y;
		std::string monitor;
	};
	for (const Case& c : {Case{100, 100, "LEFT"}, Case{2500, 100, "RIGHT"}, Case{2500, 1100, "RIGHT"}}) {
		XWarpPointer(server.X(), None, server.Root(), 0, 0, 0, 0, c.x, c.y);
		XSync(server.X(), False);
		// The corner no monitor shows counts as the primary one.
		EXPECT_EQ(monitors[saverhost::MonitorUnderPointer(server.X(), monitors)].name, c.monitor) << c.x << "," << c.y;
	}

	saverhost::RegionPointer uncovered = saverhost::UncoveredRegion(3000, 1200, monitors);
	XRectangle box;
	XClipBox(uncovered.get(), &box);
	EXPECT_EQ(box.x, 1920);
	EXPECT_EQ(box.y, 720);
	EXPECT_EQ(box.width, 1080);
	EXPECT_EQ(box.height, 480);
	EXPECT_EQ(XRectInRegion(uncovered.get(), 1920, 720, 1080, 480), RectangleIn);
	EXPECT_TRUE(XEmptyRegion(saverhost::UncoveredRegion(3840, 1080,
		{{0, 0, 1920, 1080, true, "A"}, {1920, 0, 1920, 1080, false, "B"}}).get()));
}

}  // namespace
