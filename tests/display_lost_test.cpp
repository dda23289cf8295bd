// SPDX-License-Identifier: MIT
// A display that is named but not there, and one that goes away during a
// run: saverhost says so in one line of its own and ends, never hangs, and
// a run that needs no display does not touch it.

#include "SaverhostProcess.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace qktest;

struct Ended {
	bool ended = false;  // within the timeout
	int status = -1;
	std::string err;
};

Ended RunWithin(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
	const ScratchFolder& scratch, std::chrono::milliseconds timeout = 30s)
{
	std::vector<std::string> argv = {SAVERHOST_PATH};
	argv.insert(argv.end(), args.begin(), args.end());
	BackgroundProcess process(argv, env, "/dev/null", scratch / "err.txt");
	Ended result;
	std::optional<int> status = process.WaitExit(timeout);
	result.ended = status.has_value();
	result.status = status.value_or(-1);
	result.err = ReadAll(scratch / "err.txt");
	return result;
}

// A display number that no server uses and none ever used here.
std::string UnusedDisplay(int from = 1500)
{
	std::ifstream sockets("/proc/net/unix");
	std::stringstream listed;
	listed << sockets.rdbuf();
	for (int n = from; n < from + 500; n++) {
		const std::string number = std::to_string(n);
		if (access(("/tmp/.X11-unix/X" + number).c_str(), F_OK) != 0
			&& access(("/tmp/.X" + number + "-lock").c_str(), F_OK) != 0
			&& listed.str().find("/tmp/.X11-unix/X" + number + "\n") == std::string::npos)
			return ":" + number;
	}
	return "";
}

// Every command that needs the display, and the runs that do not.
void ExpectNoDisplay(const std::string& name, std::chrono::milliseconds timeout)
{
	ScratchFolder scratch;
	const std::map<std::string, std::string> env = {{"DISPLAY", name}};
	const std::string settings = scratch / "none.settings";
	const std::vector<std::vector<std::string>> needing = {
		{"run", "--settings", settings},
		{"run", "--settings", settings, "--out", scratch / "x.gif", "--frames", "2"},  // captures x11
		{"run", "--settings", settings, "--root"},
		{"preview", "--settings", settings},
		{"config", "--settings", settings},
	};
	for (const auto& args : needing) {
		Ended result = RunWithin(args, env, scratch, timeout);
		ASSERT_TRUE(result.ended) << args[0] << " " << args.back() << " hangs on " << name;
		EXPECT_EQ(result.status, 2) << result.err;
		EXPECT_EQ(result.err, "saverhost: cannot open display \"" + name + "\"\n");
	}
	EXPECT_FALSE(std::filesystem::exists(settings)) << "config stored settings";
	const std::vector<std::vector<std::string>> notNeeding = {
		{"run", "--settings", settings, "--screen", "testcard", "--frames", "2", "--out", scratch / "y.gif"},
		{"run", "--settings", settings, "--screen", "testcard", "--frames", "2", "--out", scratch / "frames/"},
		{"preview", "--settings", settings, "--out", scratch / "p.png"},
		{"config", "--settings", settings, "--out", scratch / "c.png"},
	};
	for (const auto& args : notNeeding) {
		Ended result = RunWithin(args, env, scratch);
		ASSERT_TRUE(result.ended);
		EXPECT_EQ(result.status, 0) << args.back() << ": " << result.err;
		EXPECT_TRUE(std::filesystem::exists(args.back())) << args.back();
	}
}

// On a number of its own, far above those the other tests' servers take,
// so that none of them starts there once it is gone.
TEST(DisplayNotThere, AServerThatDiedLeavesItsSocket)
{
	const std::string name = UnusedDisplay();
	ASSERT_NE(name, "") << "no free display number";
	// What the dead server leaves goes with the test.
	struct Leftovers {
		std::string number;
		~Leftovers()
		{
			std::remove(("/tmp/.X11-unix/X" + number).c_str());
			std::remove(("/tmp/.X" + number + "-lock").c_str());
		}
	} leftovers{name.substr(1)};
	QK_START_XVFB(server, 160, 120, 24, {name});
	server.Kill();
	ExpectNoDisplay(name, 30s);
}

TEST(DisplayNotThere, ANumberNothingListenedOn)
{
	const std::string name = UnusedDisplay(2000);
	ASSERT_NE(name, "") << "no free display number";
	ExpectNoDisplay(name, 30s);
}

// Under Wayland alone the compositor's socket must take a connection.
TEST(DisplayNotThere, AWaylandCompositorThatIsGone)
{
	ScratchFolder scratch;
	const std::map<std::string, std::string> env = {
		{"WAYLAND_DISPLAY", "wayland-qk-gone"}, {"XDG_RUNTIME_DIR", scratch.Path()}};
	scratch.Write("wayland-qk-gone", "");  // a file where the socket was
	const std::string settings = scratch / "none.settings";
	for (const std::string command : {"run", "preview", "config"}) {
		Ended result = RunWithin({command, "--settings", settings}, env, scratch);
		ASSERT_TRUE(result.ended) << command << " hangs";
		EXPECT_EQ(result.status, 2) << result.err;
		EXPECT_EQ(result.err, "saverhost: cannot open display \"wayland-qk-gone\"\n");
	}
}

// Connections are taken and never answered: the wait has its bound.
TEST(DisplayNotThere, AServerThatDoesNotAnswer)
{
	QK_START_XVFB(server, 160, 120, 24);
	server.Freeze();
	ScratchFolder scratch;
	const auto start = std::chrono::steady_clock::now();
	Ended result = RunWithin({"run", "--settings", scratch / "none"}, server.Env(), scratch, 60s);
	ASSERT_TRUE(result.ended) << "hangs on a server that does not answer";
	EXPECT_EQ(result.status, 2);
	EXPECT_EQ(result.err, "saverhost: cannot open display \"" + server.Name() + "\"\n");
	EXPECT_GE(std::chrono::steady_clock::now() - start, 4s) << "gave up before the bound";
}

// The server dies while the run draws: one line of saverhost's own, a
// failure status, no text of the libraries, no hang.
struct LostCase {
	const char* name;
	std::string command;
	std::vector<std::string> args;
};

void PrintTo(const LostCase& c, std::ostream* out)
{
	*out << c.name;
}

class DisplayGoneMidRun : public ::testing::TestWithParam<LostCase> {};

TEST_P(DisplayGoneMidRun, EndsWithOneLine)
{
	QK_START_XVFB(server, 320, 240, 24);
	ScratchFolder scratch;
	std::filesystem::create_directory(scratch / "gates");
	Window window = 0;
	std::vector<std::string> argv = {SAVERHOST_PATH, GetParam().command, QK_GATED_SAVER_PATH, "--settings",
		scratch / "none"};
	for (const std::string& arg : GetParam().args) {
		if (arg != "WINDOW") {
			argv.push_back(arg);
			continue;
		}
		window = XCreateSimpleWindow(server.X(), server.Root(), 10, 10, 200, 150, 0, 0, 0);
		XMapWindow(server.X(), window);
		XSync(server.X(), False);
		argv.push_back(std::to_string(window));
	}
	// Held in its fifth Draw: four frames are on the screen by then.
	BackgroundProcess run(argv, server.Env({{"QK_GATE_DIR", scratch / "gates"}, {"QK_GATE_AT", "4"}}),
		"/dev/null", scratch / "err.txt");
	const auto deadline = std::chrono::steady_clock::now() + 30s;
	while (!std::filesystem::exists(scratch / "gates/waiting") && run.Running()
		&& std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(2ms);
	ASSERT_TRUE(std::filesystem::exists(scratch / "gates/waiting")) << ReadAll(scratch / "err.txt");

	server.Kill();
	scratch.Write("gates/go", "");
	std::optional<int> status = run.WaitExit(30s);
	ASSERT_TRUE(status) << "still running after its server died";
	EXPECT_EQ(*status, 2);
	const std::string err = ReadAll(scratch / "err.txt");
	EXPECT_TRUE(IsOneSaverhostLine(err));
	EXPECT_EQ(err, "saverhost: lost the connection to display \"" + server.Name() + "\" (the X server went away)\n");
	EXPECT_TRUE(std::filesystem::exists(scratch / "gates/deleted")) << "the saver was not deleted";
}

INSTANTIATE_TEST_SUITE_P(Windows, DisplayGoneMidRun,
	::testing::Values(LostCase{"FullScreen", "run", {}},
		LostCase{"Window", "run", {"--window", "--screen", "testcard"}},
		LostCase{"WindowId", "run", {"--window-id", "WINDOW"}}, LostCase{"Root", "run", {"--root"}},
		LostCase{"PreviewWindow", "preview", {}}),
	[](const ::testing::TestParamInfo<LostCase>& info) { return std::string(info.param.name); });

// The server dies at some moment of a window's start, from before the
// connection to after the first frames: whichever wait of saverhost's or of
// SDL's it meets, the run ends within a bound, with one line of its own and
// the display's status.
class DisplayGoneAtStart : public ::testing::TestWithParam<std::string> {};

TEST_P(DisplayGoneAtStart, AServerThatDiesAtAnyMomentEndsTheRunWithOneLine)
{
	for (int delay : {0, 20, 40, 50, 60, 70, 80, 90, 100, 110, 120, 140, 160, 200, 260}) {
		SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
		QK_START_XVFB(server, 320, 240, 24);
		ScratchFolder scratch;
		BackgroundProcess run({SAVERHOST_PATH, "run", "--window", "--screen", "testcard", "--settings",
								  scratch / "none"},
			server.Env({{"SAVERHOST_PRESENT", GetParam()}}), "/dev/null", scratch / "err.txt");
		std::this_thread::sleep_for(std::chrono::milliseconds(delay));
		server.Kill();
		const std::optional<int> status = run.WaitExit(10s);
		const std::string err = ReadAll(scratch / "err.txt");
		ASSERT_TRUE(status) << "still running after its server died: " << err;
		// The display's status, whichever library met the loss first.
		EXPECT_EQ(*status, 2) << err;
		EXPECT_TRUE(IsOneSaverhostLine(err)) << err;
	}
}

INSTANTIATE_TEST_SUITE_P(Presenters, DisplayGoneAtStart, ::testing::Values("x11", "texture"),
	[](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
