// SPDX-License-Identifier: MIT
// A stop signal while the X server does not answer: saverhost ends by the
// signal within a bound whatever the server does, in every window it draws
// in, and leaves nothing behind. The server is either stopped outright, or
// reached through a relay that goes silent while the server itself runs on.

#include "SaverhostProcess.h"
#include "SilentXServer.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

namespace {

using namespace qktest;

enum class Silence { kStoppedServer, kSilentRelay };

struct SilentCase {
	const char* name;
	std::vector<std::string> args;  // WINDOW: a window of the test's own
	const char* windowTitle;        // the window to wait for; null: the first frame
	Silence silence;
};

void PrintTo(const SilentCase& c, std::ostream* out)
{
	*out << c.name;
}

// Shared memory segments that process pid made and did not mark for removal.
std::vector<std::string> SegmentsKept(pid_t pid)
{
	std::ifstream table("/proc/sysvipc/shm");
	std::string line;
	std::getline(table, line);  // the heading
	std::vector<std::string> kept;
	while (std::getline(table, line)) {
		std::istringstream fields(line);
		long key, id, size, creator;
		unsigned long mode;
		fields >> key >> id >> std::oct >> mode >> std::dec >> size >> creator;
		const unsigned long kMarkedForRemoval = 01000;
		if (creator == pid && (mode & kMarkedForRemoval) == 0)
			kept.push_back(line);
	}
	return kept;
}

bool Contains(const std::string& text, const std::string& part)
{
	return text.find(part) != std::string::npos;
}

class DisplaySilentServer : public ::testing::TestWithParam<SilentCase> {};

TEST_P(DisplaySilentServer, AStopSignalEndsItWithinABound)
{
	const SilentCase& c = GetParam();
	QK_START_XVFB(server, 320, 240, 24);
	std::optional<SilentXServer> relay;
	std::string display = server.Name();
	if (c.silence == Silence::kSilentRelay) {
		relay.emplace(server.Name());
		ASSERT_TRUE(relay->Ok()) << "no display number free for the relay";
		display = relay->Name();
	}
	ScratchFolder scratch;
	std::vector<std::string> argv = {SAVERHOST_PATH};
	for (const std::string& arg : c.args) {
		if (arg != "WINDOW") {
			argv.push_back(arg == "@settings" ? scratch / "s.settings" : arg);
			continue;
		}
		Window window = XCreateSimpleWindow(server.X(), server.Root(), 0, 0, 200, 150, 0, 0, 0);
		XMapWindow(server.X(), window);
		XSync(server.X(), False);
		argv.push_back(std::to_string(window));
	}
	BackgroundProcess run(argv, {{"DISPLAY", display}, {"SAVERHOST_NOTE_FIRST_FRAME", "1"}},
		ChildOutput{"/dev/null", scratch / "err.txt", -1}, scratch.Path());

	// Showing: its first frame is on the screen, or its window is.
	if (c.windowTitle != nullptr) {
		ASSERT_NE(WaitForWindow(server.X(), c.windowTitle), 0u) << ReadAll(scratch / "err.txt");
	} else {
		const auto deadline = std::chrono::steady_clock::now() + 30s;
		while (!Contains(ReadAll(scratch / "err.txt"), "first frame on screen") && run.Running()
			&& std::chrono::steady_clock::now() < deadline)
			std::this_thread::sleep_for(5ms);
		ASSERT_TRUE(Contains(ReadAll(scratch / "err.txt"), "first frame on screen"))
			<< ReadAll(scratch / "err.txt");
	}

	if (relay)
		relay->Silence();
	else
		server.Freeze();
	// Long enough for it to be waiting on the server.
	std::this_thread::sleep_for(300ms);
	ASSERT_TRUE(run.Running()) << ReadAll(scratch / "err.txt");
	const auto sent = std::chrono::steady_clock::now();
	run.Signal(SIGTERM);
	// The bound is a second; the test allows for a loaded machine.
	const bool ended = run.WaitExit(10s).has_value();
	const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
	const std::vector<std::string> segments = SegmentsKept(static_cast<pid_t>(run.Pid()));
	ASSERT_TRUE(ended) << "still running 10 s after SIGTERM";
	EXPECT_EQ(run.KilledBy(), SIGTERM) << ReadAll(scratch / "err.txt");
	EXPECT_LT(took.count(), 5000) << "ended " << took.count() << " ms after the signal";
	std::string err = ReadAll(scratch / "err.txt");
	// Only the note of the first frame, no line of the libraries.
	std::istringstream lines(err);
	for (std::string line; std::getline(lines, line);)
		EXPECT_TRUE(Contains(line, "first frame on screen")) << err;
	for (const std::string& name : scratch.Names())
		EXPECT_EQ(name.find(".tmp-"), std::string::npos) << "left behind: " << name;
	EXPECT_FALSE(std::filesystem::exists(scratch / "s.settings")) << "a panel ended by a signal stored its settings";
	EXPECT_TRUE(segments.empty()) << "shared memory left: " << segments.front();
}

std::vector<SilentCase> Cases()
{
	const std::vector<SilentCase> windows = {
		{"FullScreen", {"run", "--settings", "@settings"}, nullptr, Silence::kStoppedServer},
		{"Window", {"run", "--settings", "@settings", "--window", "--screen", "testcard"}, nullptr,
			Silence::kStoppedServer},
		{"Root", {"run", "--settings", "@settings", "--root"}, nullptr, Silence::kStoppedServer},
		{"WindowId", {"run", "--settings", "@settings", "--window-id", "WINDOW"}, nullptr, Silence::kStoppedServer},
		{"PreviewWindow", {"preview", "--settings", "@settings"}, "QK_Quaver preview", Silence::kStoppedServer},
		{"PanelWindow", {"config", "--settings", "@settings"}, "QK_Quaver settings", Silence::kStoppedServer},
	};
	std::vector<SilentCase> cases;
	for (const SilentCase& c : windows) {
		cases.push_back(c);
		SilentCase relayed = c;
		relayed.silence = Silence::kSilentRelay;
		cases.push_back(relayed);
	}
	return cases;
}

INSTANTIATE_TEST_SUITE_P(DisplaySilentServers, DisplaySilentServer, ::testing::ValuesIn(Cases()),
	[](const ::testing::TestParamInfo<SilentCase>& info) {
		return std::string(info.param.name)
			+ (info.param.silence == Silence::kStoppedServer ? "StoppedServer" : "SilentRelay");
	});

}  // namespace
