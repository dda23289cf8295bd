// SPDX-License-Identifier: MIT
// A run on an X screen of several monitors: one saver per monitor, each on
// its own monitor's picture, what no monitor shows black, input on any of
// them ending all; --monitor for one alone; windows of our own on the
// monitor under the pointer.

#include <gtest/gtest.h>

#include <sstream>

#include <filesystem>

#include "SaverhostProcess.h"
#include "VirtualMonitors.h"
#include "XvfbDisplay.h"

#include <X11/Xatom.h>

namespace {

using namespace qktest;

const int kAmplitude = 30;

struct Layout {
	const char* name;
	int width, height;  // the screen's
	std::vector<VirtualMonitor> monitors;
};

// Two of the same size side by side, and two of different sizes that leave
// the lower right corner of the screen to no monitor.
const Layout kLayouts[] = {
	{"TwoEqual", 640, 240, {{"LEFT", 0, 0, 320, 240}, {"RIGHT", 320, 0, 320, 240, true}}},
	{"UnequalWithACornerUncovered", 560, 300, {{"BIG", 0, 0, 320, 300}, {"SMALL", 320, 0, 240, 180}}},
};

// The desktop as the root's background, its pixels differing along every
// row, and the pointer in the screen's last corner, away from what is
// checked.
PixelGrid PaintDesktop(const XvfbServer& server, int width, int height)
{
	PixelGrid desktop = MakeGrid(width, height, [](int x, int y) { return RowPattern(x, y, 24); });
	Pixmap background = XCreatePixmap(server.X(), server.Root(), width, height, 24);
	PutGrid(server.X(), background, 0, 0, desktop);
	XSetWindowBackgroundPixmap(server.X(), server.Root(), background);
	XClearWindow(server.X(), server.Root());
	XWarpPointer(server.X(), None, server.Root(), 0, 0, 0, 0, width - 1, height - 1);
	XSync(server.X(), False);
	return desktop;
}

PixelGrid Part(const PixelGrid& whole, const VirtualMonitor& m)
{
	return MakeGrid(m.width, m.height, [&](int x, int y) { return whole.At(m.x + x, m.y + y); });
}

// Whether everything no monitor shows is black.
::testing::AssertionResult UncoveredIsBlack(const XvfbServer& server, const Layout& layout)
{
	const PixelGrid shot = Screenshot(server.X(), 0, 0, layout.width, layout.height);
	for (int y = 0; y < layout.height; y++) {
		for (int x = 0; x < layout.width; x++) {
			bool covered = false;
			for (const VirtualMonitor& m : layout.monitors)
				covered = covered || (x >= m.x && x < m.x + m.width && y >= m.y && y < m.y + m.height);
			if (!covered && (shot.At(x, y) & 0xffffff) != 0)
				return ::testing::AssertionFailure() << "not black at " << x << "," << y;
		}
	}
	return ::testing::AssertionSuccess();
}

std::vector<std::string> RunArgs(std::vector<std::string> args, const ScratchFolder& scratch)
{
	std::vector<std::string> all = {SAVERHOST_PATH, "run", "--settings", scratch / "none", "--set", "amplitude=30",
		"--set", "pause=1"};
	all.insert(all.end(), args.begin(), args.end());
	return all;
}

class DisplayEveryMonitor : public ::testing::TestWithParam<Layout> {};

// Full screen and into the root window alike: every monitor waves with the
// picture of its own part of the screen; a key ends a full-screen run, a
// signal one into the root, and no run is left behind.
// The names (as /proc/PID/comm has them) of a process's children.
std::vector<std::string> ChildNames(pid_t parent)
{
	std::vector<std::string> names;
	const std::string tasks = "/proc/" + std::to_string(parent) + "/task";
	for (const auto& task : std::filesystem::directory_iterator(tasks)) {
		std::istringstream children(ReadAll(task.path() / "children"));
		for (pid_t child; children >> child;) {
			std::string name = ReadAll("/proc/" + std::to_string(child) + "/comm");
			names.push_back(name.substr(0, name.find('\n')));
		}
	}
	return names;
}

TEST_P(DisplayEveryMonitor, EachMonitorWavesWithItsOwnPicture)
{
	const Layout& layout = GetParam();
	QK_START_XVFB(server, layout.width, layout.height, 24);
	SetMonitors(server.X(), layout.monitors);
	for (const bool root : {false, true}) {
		SCOPED_TRACE(root ? "--root" : "full screen");
		if (!root)
			QK_NEED(HaveProgram("xdotool") ? "" : "xdotool is not installed (bash scripts/setup tests)");
		const PixelGrid desktop = PaintDesktop(server, layout.width, layout.height);
		ScratchFolder scratch;
		BackgroundProcess run(RunArgs(root ? std::vector<std::string>{"--root"} : std::vector<std::string>{}, scratch),
			server.Env(), scratch / "out.txt", scratch / "err.txt");
		for (const VirtualMonitor& m : layout.monitors) {
			// The pointer's corner is below the rows checked.
			EXPECT_TRUE(ShowsTheWave(server.X(), m.x, m.y, Part(desktop, m), kAmplitude, 0, m.height - 40))
				<< m.name << "\n" << ReadAll(scratch / "err.txt");
		}
		// Each monitor's run is a saverhost, as ps and top name it.
		const std::vector<std::string> children = ChildNames(run.Pid());
		EXPECT_EQ(children, std::vector<std::string>(layout.monitors.size(), "saverhost"));
		EXPECT_TRUE(UncoveredIsBlack(server, layout));
		if (root)
			run.Signal(SIGTERM);
		else
			EXPECT_EQ(RunTool({"xdotool", "key", "space"}, server.Env()), 0);
		const std::optional<int> status = run.WaitExit(20s);
		ASSERT_TRUE(status) << "the runs did not end";
		EXPECT_EQ(root ? run.KilledBy() : *status, root ? SIGTERM : 0) << ReadAll(scratch / "err.txt");
		EXPECT_EQ(ReadAll(scratch / "err.txt"), "");
		// No window of ours is left on the screen.
		EXPECT_EQ(WaitForWindow(server.X(), "QK_Quaver", 300ms), 0u);
	}
}

INSTANTIATE_TEST_SUITE_P(Layouts, DisplayEveryMonitor, ::testing::ValuesIn(kLayouts),
	[](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// --monitor limits a run to one monitor, the rest of the screen as it was;
// primary is the one RandR marks, a name the RandR monitor's; a number
// beyond the monitors, or a name of none, is refused.
TEST(DisplayOneMonitor, MonitorTakesOneAlone)
{
	const Layout& layout = kLayouts[1];
	QK_START_XVFB(server, layout.width, layout.height, 24);
	SetMonitors(server.X(), {layout.monitors[0], {"SMALL", 320, 0, 240, 180, true}});
	// RandR lists the primary monitor first, as xrandr does: BIG is 1.
	for (const char* which : {"1", "primary", "SMALL"}) {
		SCOPED_TRACE(which);
		// Painted again: a run into the root leaves its last frame there.
		const PixelGrid desktop = PaintDesktop(server, layout.width, layout.height);
		const VirtualMonitor& shown = std::string(which) == "1" ? layout.monitors[0] : layout.monitors[1];
		const VirtualMonitor& other = std::string(which) == "1" ? layout.monitors[1] : layout.monitors[0];
		ScratchFolder scratch;
		BackgroundProcess run(RunArgs({"--root", "--monitor", which}, scratch), server.Env(), scratch / "out.txt",
			scratch / "err.txt");
		EXPECT_TRUE(ShowsTheWave(server.X(), shown.x, shown.y, Part(desktop, shown), kAmplitude, 0, shown.height - 40))
			<< ReadAll(scratch / "err.txt");
		const PixelGrid rest = Screenshot(server.X(), other.x, other.y, other.width, other.height);
		EXPECT_EQ(rest.pixels, Part(desktop, other).pixels) << "the other monitor changed";
		run.Signal(SIGTERM);
		EXPECT_TRUE(run.WaitExit(5s));
	}
	ScratchFolder scratch;
	ProcessResult beyond = RunProgram(SAVERHOST_PATH, {"run", "--monitor", "2", "--frames", "1"}, scratch.Path(),
		server.Env());
	EXPECT_EQ(beyond.status, 2);
	EXPECT_EQ(beyond.err, "saverhost: --monitor 2: the display has 2 monitors (0 to 1)\n");
	ProcessResult unnamed = RunProgram(SAVERHOST_PATH, {"run", "--monitor", "LEFT", "--frames", "1"}, scratch.Path(),
		server.Env());
	EXPECT_EQ(unnamed.status, 2);
	EXPECT_NE(unnamed.err.find("saverhost: --monitor LEFT: the X11 display has no monitor of that name ("),
		std::string::npos) << unnamed.err;
}

// The preview's window opens in the middle of the monitor the pointer is on.
TEST(DisplayOneMonitor, AWindowOfOurOwnOpensOnTheMonitorUnderThePointer)
{
	const Layout& layout = kLayouts[1];
	QK_START_XVFB(server, layout.width, layout.height, 24);
	SetMonitors(server.X(), layout.monitors);
	XWarpPointer(server.X(), None, server.Root(), 0, 0, 0, 0, 400, 100);
	XSync(server.X(), False);
	ScratchFolder scratch;
	BackgroundProcess preview({SAVERHOST_PATH, "preview", "--size", "80x60"}, server.Env(), scratch / "out.txt",
		scratch / "err.txt");
	const Window window = WaitForWindow(server.X(), "QK_Quaver preview");
	ASSERT_NE(window, 0u) << ReadAll(scratch / "err.txt");
	int x = 0, y = 0;
	Window child;
	XTranslateCoordinates(server.X(), window, server.Root(), 0, 0, &x, &y, &child);
	const VirtualMonitor& small = layout.monitors[1];
	EXPECT_EQ(x, small.x + (small.width - 80) / 2);
	EXPECT_EQ(y, small.y + (small.height - 60) / 2);
	preview.Signal(SIGTERM);
	EXPECT_TRUE(preview.WaitExit(5s));
}

}  // namespace
