// SPDX-License-Identifier: MIT
// Another program destroys a window of saverhost's own (as `xdotool
// windowclose` does): that is the window being closed, an orderly end with
// one line, and the panel stores its settings as on a close. A window that
// someone else made (--window-id) and that is resized and then destroyed
// ends the run as a plain destroy does, every time.

#include "SaverhostProcess.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace {

using namespace qktest;

struct DestroyCase {
	const char* name;
	std::vector<std::string> args;
	const char* title;
	std::map<std::string, std::string> env = {};
};

void PrintTo(const DestroyCase& c, std::ostream* out)
{
	*out << c.name;
}

class DisplayWindowDestroyed : public ::testing::TestWithParam<DestroyCase> {};

TEST_P(DisplayWindowDestroyed, IsTheWindowBeingClosed)
{
	const DestroyCase& c = GetParam();
	QK_START_XVFB(server, 480, 360, 24);
	ScratchFolder scratch;
	std::vector<std::string> argv = {SAVERHOST_PATH};
	argv.insert(argv.end(), c.args.begin(), c.args.end());
	argv.insert(argv.end(), {"--settings", scratch / "s.settings"});
	BackgroundProcess run(argv, server.Env(c.env), "/dev/null", scratch / "err.txt");
	Window window = WaitForWindow(server.X(), c.title);
	ASSERT_NE(window, 0u) << ReadAll(scratch / "err.txt");
	// Drawn into for a while first.
	std::this_thread::sleep_for(300ms);
	XDestroyWindow(server.X(), window);
	XSync(server.X(), False);
	const std::optional<int> status = run.WaitExit(20s);
	const std::string err = ReadAll(scratch / "err.txt");
	ASSERT_TRUE(status) << "still running after its window went: " << err;
	EXPECT_EQ(*status, 0) << err;
	EXPECT_TRUE(IsOneSaverhostLine(err));
	EXPECT_NE(err.find("destroyed"), std::string::npos) << err;
	if (c.args[0] == "config") {
		EXPECT_NE(ReadAll(scratch / "s.settings").find("amplitude int32 9\n"), std::string::npos)
			<< "the panel did not store its settings";
	}
}

INSTANTIATE_TEST_SUITE_P(DisplayDestroyedWindows, DisplayWindowDestroyed,
	::testing::Values(DestroyCase{"FullScreen", {"run"}, "QK_Quaver"},
		DestroyCase{"Window", {"run", "--window", "--screen", "testcard"}, "QK_Quaver"},
		DestroyCase{"Texture", {"run", "--window", "--screen", "testcard"}, "QK_Quaver",
			{{"SAVERHOST_PRESENT", "texture"}}},
		DestroyCase{"PreviewWindow", {"preview"}, "QK_Quaver preview"},
		DestroyCase{"PanelWindow", {"config", "--set", "amplitude=9"}, "QK_Quaver settings"}),
	[](const ::testing::TestParamInfo<DestroyCase>& info) { return std::string(info.param.name); });

// Resized and then destroyed at once: one event, one status, whatever
// moment of the run's restart at the new size the destroy meets.
TEST(DisplayWindowIdDestroyed, AfterAResizeEndsAsAPlainDestroyDoes)
{
	QK_START_XVFB(server, 480, 360, 24);
	for (int attempt = 0; attempt < 12; attempt++) {
		SCOPED_TRACE("attempt " + std::to_string(attempt));
		ScratchFolder scratch;
		Window window = XCreateSimpleWindow(server.X(), server.Root(), 10, 10, 200, 150, 0, 0, 0);
		XMapWindow(server.X(), window);
		XSync(server.X(), False);
		BackgroundProcess run({SAVERHOST_PATH, "run", "--settings", scratch / "none", "--window-id",
			std::to_string(window)}, server.Env({{"SAVERHOST_NOTE_FIRST_FRAME", "1"}}), "/dev/null",
			scratch / "err.txt");
		const auto deadline = std::chrono::steady_clock::now() + 30s;
		while (ReadAll(scratch / "err.txt").find("first frame") == std::string::npos && run.Running()
			&& std::chrono::steady_clock::now() < deadline)
			std::this_thread::sleep_for(2ms);
		XResizeWindow(server.X(), window, 240 + attempt, 170);
		XSync(server.X(), False);
		// From at once to well into the restart.
		std::this_thread::sleep_for(std::chrono::milliseconds(attempt * attempt));
		XDestroyWindow(server.X(), window);
		XSync(server.X(), False);
		const std::optional<int> status = run.WaitExit(20s);
		ASSERT_TRUE(status) << "still running after its window went";
		const std::string err = ReadAll(scratch / "err.txt");
		EXPECT_EQ(*status, 0) << err;
		std::istringstream lines(err);
		// Only the notes asked for (each start's first frame, the rate).
		for (std::string line; std::getline(lines, line);)
			EXPECT_EQ(line.rfind("saverhost: note: ", 0), 0u) << err;
	}
}

}  // namespace
