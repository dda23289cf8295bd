// SPDX-License-Identifier: MIT
// On X11 a window of our own that nobody can see (covered whole) draws no
// frame and spends next to no time; uncovered, its wave goes on. (DPMS,
// the other way to be unseen, is not in Xvfb.)

#include "ChildProcess.h"
#include "ProcessCpu.h"
#include "TestFiles.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using namespace qktest;

// Runs saverhost full screen on an Xvfb server and judges it from outside: by its CPU time while a
// second window lies over it, then by two screenshots once that window is gone. The helper polls
// the run's error file for the first-frame note and gives up with false after 15 s; the test must
// see that note before it covers anything.
bool FirstFrame(const std::string& err)
{
	const auto deadline = std::chrono::steady_clock::now() + 15s;
	while (std::chrono::steady_clock::now() < deadline) {
		// Opened afresh on each pass; a file not there yet reads as empty text and is tried again.
		std::ifstream in(err);
		const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		if (text.find("first frame on screen") != std::string::npos)
			return true;
		std::this_thread::sleep_for(20ms);
	}
	return false;
}

}  // namespace

TEST(DisplayUnseen, ACoveredWindowDrawsNothingUntilUncovered)
{
	QK_START_XVFB(server, 640, 480, 24);
	ScratchFolder scratch;
	BackgroundProcess run({SAVERHOST_PATH, "run", "--settings", scratch / "none", "--set", "amplitude=30", "--set",
		"pause=0", "--screen", "testcard", "--fullscreen"}, server.Env({{"SAVERHOST_NOTE_FIRST_FRAME", "1"}}),
		scratch / "out.txt", scratch / "err.txt");
	ASSERT_TRUE(FirstFrame(scratch / "err.txt"));
	std::this_thread::sleep_for(300ms);
	XSetWindowAttributes attributes = {};
	// A window manager leaves such a window alone, so it keeps the full 640x480 at 0,0.
	attributes.override_redirect = True;
	attributes.background_pixel = 0;
	const Window cover = XCreateWindow(server.X(), server.Root(), 0, 0, 640, 480, 0, CopyFromParent, InputOutput,
		CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
	XMapRaised(server.X(), cover);
	XSync(server.X(), False);
	// Time for drawing to stop, so that the last frames stay out of the baseline.
	std::this_thread::sleep_for(500ms);
	const double before = CpuSeconds(run.Pid());
	std::this_thread::sleep_for(2s);
	const double covered = CpuSeconds(run.Pid()) - before;
	// 0.06 s of 2 s is 3% of one core.
	EXPECT_LT(covered, 0.06) << "CPU seconds in 2 s while covered";
	XDestroyWindow(server.X(), cover);
	XSync(server.X(), False);
	std::this_thread::sleep_for(300ms);
	const PixelGrid one = Screenshot(server.X(), 0, 0, 640, 480);
	std::this_thread::sleep_for(200ms);
	const PixelGrid two = Screenshot(server.X(), 0, 0, 640, 480);
	EXPECT_NE(one.pixels, two.pixels) << "the wave stood still once uncovered";
	EXPECT_TRUE(run.Running());
	run.Signal(SIGTERM);
	EXPECT_TRUE(run.WaitExit(10s).has_value());
}
