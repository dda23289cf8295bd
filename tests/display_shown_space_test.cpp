// SPDX-License-Identifier: MIT
// The colour space a test card or a picture comes in on a display: that of
// the window it is shown in where that is a 16- or 15-bit one, so that no
// frame is converted on its way to the server; the kits' 32 bits elsewhere.

#include <gtest/gtest.h>

#include "PictureFixtures.h"
#include "SaverhostProcess.h"
#include "XvfbDisplay.h"

#include <GraphicsDefs.h>

#include <cstdio>

namespace {

using namespace qktest;

struct SpaceCase {
	const char* name;
	int depth;
	std::vector<std::string> args;  // what the run shows and where
	color_space expected;
};

TEST(DisplayShownSpace, TheTestCardAndPicturesComeInTheWindowsOwnSpace)
{
	ScratchFolder scratch;
	WriteAll(scratch / "picture.webp", EncodeWebp(Filled(64, 48, {200, 40, 40})));
	const SpaceCase cases[] = {
		{"test card, 16 bits, full screen", 16, {"--screen", "testcard"}, B_RGB16},
		{"test card, 16 bits, --root", 16, {"--screen", "testcard", "--root"}, B_RGB16},
		{"picture, 16 bits, --window-id", 16, {"--screen", scratch / "picture.webp", "--window-id", "PANE"}, B_RGB16},
		{"hack's test card, 16 bits, --window-id", 16, {"--window-id", "PANE"}, B_RGB16},
		{"test card, 15 bits, --root", 15, {"--screen", "testcard", "--root"}, B_RGB15},
		{"test card, 24 bits, --root", 24, {"--screen", "testcard", "--root"}, B_RGB32},
		{"named colour space, 16 bits", 16, {"--screen", "testcard", "--root", "--color-space", "rgb32"}, B_RGB32},
	};
	for (const SpaceCase& c : cases) {
		SCOPED_TRACE(c.name);
		QK_START_XVFB(server, 160, 120, c.depth);
		Window pane = XCreateSimpleWindow(server.X(), server.Root(), 10, 10, 80, 60, 0, 0, 0);
		XMapWindow(server.X(), pane);
		XSync(server.X(), False);
		std::vector<std::string> args = {"run", QK_SCREEN_SPACE_SAVER_PATH, "--frames", "3", "--settings",
			scratch / "none"};
		for (const std::string& arg : c.args)
			args.push_back(arg == "PANE" ? std::to_string(pane) : arg);
		// Debian's defaults: a hack does not grab the desktop.
		const ProcessResult run = RunSaverhost(args, scratch.Path(), server.Env({{"HOME", scratch.Path()}}));
		ASSERT_EQ(run.status, 0) << run.err;
		char expected[32];
		std::snprintf(expected, sizeof expected, "space %#x\n", static_cast<unsigned>(c.expected));
		EXPECT_EQ(run.out, expected) << run.err;
	}
}

TEST(DisplayShownSpace, IntoAFileTheTestCardStaysInThirtyTwoBits)
{
	QK_START_XVFB(server, 160, 120, 16);
	ScratchFolder scratch;
	const ProcessResult run = RunSaverhost({"run", QK_SCREEN_SPACE_SAVER_PATH, "--frames", "2", "--settings",
		scratch / "none", "--screen", "testcard", "--out", scratch / "frames/"}, scratch.Path(), server.Env());
	ASSERT_EQ(run.status, 0) << run.err;
	char expected[32];
	std::snprintf(expected, sizeof expected, "space %#x\n", static_cast<unsigned>(B_RGB32));
	EXPECT_EQ(run.out, expected);
}

}  // namespace
