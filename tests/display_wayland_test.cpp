// SPDX-License-Identifier: MIT
// saverhost on a real Wayland compositor (sway, headless, started by each
// test): the real screen of every output, each its own wave at its own size
// and scale, pixel for pixel what a run into PNG frames draws; outputs that
// come while it runs; what ends it (a key, a button, a scroll, the
// pointer's motion, the compositor's loss, a signal); and no drawing while
// the compositor shows nothing.

#include "ChildProcess.h"
#include "ConfigRig.h"
#include "ProcessCpu.h"
#include "SwayCompositor.h"
#include "TestFiles.h"

#include <host/Pixels.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <fstream>
#include <sstream>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>
#include <string>
#include <thread>
#include <tuple>

namespace {

using namespace qktest;

const char kNote[] = "first frame on screen";

std::string ReadText(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Count(const std::string& text, const std::string& what)
{
	size_t count = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		count++;
	return count;
}

// Waits (bounded) until the file says that count runs have their first
// frame on screen.
bool FirstFrames(const std::string& err, size_t count, std::chrono::milliseconds timeout = 15s)
{
	const auto deadline = std::chrono::steady_clock::now() + timeout;
	while (std::chrono::steady_clock::now() < deadline) {
		if (Count(ReadText(err), kNote) >= count)
			return true;
		std::this_thread::sleep_for(20ms);
	}
	return false;
}

std::vector<std::string> RunArgs(const ScratchFolder& scratch, std::vector<std::string> args)
{
	std::vector<std::string> all = {SAVERHOST_PATH, "run", "--settings", scratch / "none", "--set", "amplitude=30",
		"--set", "pause=0"};
	all.insert(all.end(), args.begin(), args.end());
	return all;
}

// A picture with something different in every row and column, for the
// wave to move.
std::unique_ptr<BBitmap> Pattern(int width, int height)
{
	auto picture = std::make_unique<BBitmap>(BRect(0, 0, width - 1, height - 1), B_RGB32);
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++)
			kits::SetPixelAt(*picture, x, y, {uint8(x * 7 + y), uint8((x / 16 + y / 16) % 2 ? 230 : 20), uint8(y * 3), 255});
	}
	return picture;
}

::testing::AssertionResult SamePixels(const BBitmap* got, const BBitmap& want)
{
	if (got == nullptr)
		return ::testing::AssertionFailure() << "no capture";
	const int width = kits::WidthOf(want), height = kits::HeightOf(want);
	if (kits::WidthOf(*got) != width || kits::HeightOf(*got) != height)
		return ::testing::AssertionFailure() << "a capture of " << kits::WidthOf(*got) << "x" << kits::HeightOf(*got)
											 << ", not " << width << "x" << height;
	int differ = 0;
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			const rgb_color a = kits::PixelAt(*got, x, y), b = kits::PixelAt(want, x, y);
			differ += a.red != b.red || a.green != b.green || a.blue != b.blue;
		}
	}
	if (differ != 0)
		return ::testing::AssertionFailure() << differ << " pixels differ";
	return ::testing::AssertionSuccess();
}

// Every pixel of the capture is this colour but for the frame rate's box
// in the lower left corner, which is there.
::testing::AssertionResult BackgroundWithFpsBox(const BBitmap* got, rgb_color colour)
{
	if (got == nullptr)
		return ::testing::AssertionFailure() << "no capture";
	const int width = kits::WidthOf(*got), height = kits::HeightOf(*got);
	int box = 0, other = 0;
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			const rgb_color c = kits::PixelAt(*got, x, y);
			const bool background = c.red == colour.red && c.green == colour.green && c.blue == colour.blue;
			// The box, whatever its lines, lies in the lower left quarter.
			const bool inCorner = x < width / 2 && y >= height / 2;
			if (inCorner && c.red == 0 && c.green == 0 && c.blue == 0)
				box++;
			else if (!background && !inCorner)
				other++;
		}
	}
	if (box == 0)
		return ::testing::AssertionFailure() << "no frame rate box: not covered by a run";
	if (other != 0)
		return ::testing::AssertionFailure() << other << " pixels are not the background";
	return ::testing::AssertionSuccess();
}

}  // namespace

// Each output waves its own real screen, at its own size, from its first
// frame (the background sway draws, with the frame rate over it); an output
// plugged in meanwhile is covered within a moment; a key ends them all.
TEST(DisplayWayland, EveryOutputWavesItsOwnScreenAndOneThatComesIsCovered)
{
	// The third's background is set before it comes: its run reads it at once.
	START_SWAY(sway, "output HEADLESS-3 bg #339966 solid_color");
	ASSERT_EQ(sway.Msg({"create_output"}), 0);
	ASSERT_EQ(sway.Msg({"output", "HEADLESS-2", "resolution", "800x600", "position", "1280", "0", "bg", "#993366",
		"solid_color"}), 0);
	ScratchFolder scratch;
	BackgroundProcess run(RunArgs(scratch, {"--fps"}), sway.Env({{"SAVERHOST_NOTE_FIRST_FRAME", "1"}}),
		scratch / "out.txt", scratch / "err.txt");
	ASSERT_TRUE(FirstFrames(scratch / "err.txt", 2)) << ReadText(scratch / "err.txt");
	// The frame rate's box shows once a second's frames are counted.
	std::this_thread::sleep_for(1500ms);
	EXPECT_TRUE(BackgroundWithFpsBox(sway.Capture("HEADLESS-1").get(), {0x33, 0x66, 0x99, 255}));
	EXPECT_TRUE(BackgroundWithFpsBox(sway.Capture("HEADLESS-2").get(), {0x99, 0x33, 0x66, 255}));
	const auto plugged = std::chrono::steady_clock::now();
	ASSERT_EQ(sway.Msg({"create_output"}), 0);
	EXPECT_TRUE(FirstFrames(scratch / "err.txt", 3, 5s)) << ReadText(scratch / "err.txt");
	EXPECT_LT(std::chrono::steady_clock::now() - plugged, 2s);
	std::this_thread::sleep_for(1500ms);
	EXPECT_TRUE(BackgroundWithFpsBox(sway.Capture("HEADLESS-3").get(), {0x33, 0x99, 0x66, 255}));
	EXPECT_EQ(RunTool({"wtype", "-s", "200", "x"}, sway.Env()), 0);
	const std::optional<int> status = run.WaitExit(10s);
	ASSERT_TRUE(status.has_value()) << "the runs did not end on a key";
	EXPECT_EQ(*status, 0) << ReadText(scratch / "err.txt");
}

// The height of the frame rate's box in the lower left quarter: from its
// first row with black in it to its last; 0 when there is none.
int FpsBoxHeight(const BBitmap* got)
{
	if (got == nullptr)
		return 0;
	const int width = kits::WidthOf(*got), height = kits::HeightOf(*got);
	int top = -1, bottom = -1;
	for (int y = height / 2; y < height; y++) {
		for (int x = 0; x < width / 2; x++) {
			const rgb_color c = kits::PixelAt(*got, x, y);
			if (c.red == 0 && c.green == 0 && c.blue == 0) {
				top = top < 0 ? y : top;
				bottom = y;
				break;
			}
		}
	}
	return top < 0 ? 0 : bottom - top + 1;
}

// The frame rate's letters are at the output's scale, as the desktop's own
// text: 96 dots an inch a unit, so their box is as many times higher as the
// scale says, on an output of the same logical size.
TEST(DisplayWayland, TheFrameRatesLettersAreAtTheOutputsScale)
{
	int plain = 0;
	for (const auto& [resolution, scale, factor] : {std::tuple{"1280x720", "1", 1.0},
			 std::tuple{"2560x1440", "2", 2.0}, std::tuple{"1920x1080", "1.5", 1.5}}) {
		SCOPED_TRACE(std::string("scale ") + scale);
		START_SWAY(sway);
		ASSERT_EQ(sway.Msg({"output", "HEADLESS-1", "resolution", resolution, "scale", scale}), 0);
		ScratchFolder scratch;
		BackgroundProcess run(RunArgs(scratch, {"--monitor", "HEADLESS-1", "--fps"}),
			sway.Env({{"SAVERHOST_NOTE_FIRST_FRAME", "1"}}), scratch / "out.txt", scratch / "err.txt");
		ASSERT_TRUE(FirstFrames(scratch / "err.txt", 1)) << ReadText(scratch / "err.txt");
		// The box shows once a second's frames are counted.
		std::this_thread::sleep_for(1500ms);
		const int height = FpsBoxHeight(sway.Capture("HEADLESS-1").get());
		ASSERT_GT(height, 0) << "no frame rate box";
		if (factor == 1.0)
			plain = height;
		else
			EXPECT_NEAR(double(height) / plain, factor, 0.12) << height << " rows, " << plain << " at scale 1";
		run.Signal(SIGTERM);
		EXPECT_TRUE(run.WaitExit(10s).has_value());
	}
}

struct ScaleCase {
	const char* name;
	const char* resolution;
	const char* scale;
	int width, height;
	const char* space;  // --color-space, or null
	bool inPlace;       // the saver's frame written straight into the compositor's buffers
};

const char kInPlace[] = "saverhost: note: frames drawn in place into the compositor's buffers\n";
// A buffer the compositor holds is read-only to saverhost: a frame written
// into one kills the run.
const std::pair<const std::string, std::string> kGuard = {"SAVERHOST_GUARD_HELD_BUFFERS", "1"};

void PrintTo(const ScaleCase& c, std::ostream* os)
{
	*os << c.name;
}

class DisplayWaylandScale : public ::testing::TestWithParam<ScaleCase> {};

// At every scale one picture pixel is one output pixel, in every colour
// space: what the output shows during a still frame is, pixel for pixel, the
// PNG frame of the same number that a run with the same picture and settings
// writes.
TEST_P(DisplayWaylandScale, AStillFrameIsThePngFrameOfTheSameNumber)
{
	const ScaleCase& c = GetParam();
	START_SWAY(sway);
	ASSERT_EQ(sway.Msg({"output", "HEADLESS-1", "resolution", c.resolution, "scale", c.scale}), 0);
	ScratchFolder scratch;
	const std::string picture = scratch / "picture.png";
	saverhost::WritePng(*Pattern(c.width, c.height), picture);
	std::filesystem::create_directories(scratch / "frames");
	std::vector<std::string> space;
	if (c.space != nullptr)
		space = {"--color-space", c.space};
	std::vector<std::string> written = RunArgs(scratch, {"--screen", picture, "--out", scratch / "frames/",
		"--frames", "3"});
	written.insert(written.end(), space.begin(), space.end());
	const ProcessResult frames = RunProgram(written[0], {written.begin() + 1, written.end()}, scratch.Path());
	ASSERT_EQ(frames.status, 0) << frames.err;
	// Frames 1.5 s apart: each stands still long enough to be captured.
	std::vector<std::string> shown = RunArgs(scratch, {"--monitor", "HEADLESS-1", "--screen", picture, "--delay",
		"1500000"});
	shown.insert(shown.end(), space.begin(), space.end());
	BackgroundProcess run(shown, sway.Env({{"SAVERHOST_NOTE_FIRST_FRAME", "1"}, kGuard}), scratch / "out.txt",
		scratch / "err.txt");
	ASSERT_TRUE(FirstFrames(scratch / "err.txt", 1)) << ReadText(scratch / "err.txt");
	EXPECT_EQ(Count(ReadText(scratch / "err.txt"), kInPlace), c.inPlace ? 1u : 0u) << ReadText(scratch / "err.txt");
	const auto first = std::chrono::steady_clock::now();
	EXPECT_TRUE(SamePixels(sway.Capture("HEADLESS-1").get(), *saverhost::ReadPng(scratch / "frames/frame-00000.png")))
		<< "frame 0 at " << c.name;
	std::this_thread::sleep_until(first + 3750ms);
	EXPECT_TRUE(SamePixels(sway.Capture("HEADLESS-1").get(), *saverhost::ReadPng(scratch / "frames/frame-00002.png")))
		<< "frame 2 at " << c.name;
	run.Signal(SIGTERM);
	EXPECT_TRUE(run.WaitExit(10s).has_value());
	EXPECT_EQ(run.KilledBy(), SIGTERM) << ReadText(scratch / "err.txt");
}

const ScaleCase kScales[] = {
	{"Scale1", "1280x720", "1", 1280, 720, nullptr, true},
	{"Scale2", "1920x1080", "2", 1920, 1080, nullptr, true},
	{"Scale1Point5", "1920x1080", "1.5", 1920, 1080, nullptr, true},
	// RGB565 straight into the compositor's buffers; the others converted.
	{"Rgb16", "1280x720", "1", 1280, 720, "rgb16", true},
	{"Rgb15", "1280x720", "1", 1280, 720, "rgb15", false},
	{"Cmap8", "1280x720", "1", 1280, 720, "cmap8", false},
};
INSTANTIATE_TEST_SUITE_P(Shapes, DisplayWaylandScale, ::testing::ValuesIn(kScales),
	[](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

struct HeldCase {
	const char* name;
	std::vector<std::string> args;
	std::map<std::string, std::string> env;
	bool inPlace;
};

// Faster than the compositor shows them, so that it holds buffers while
// the next frames are drawn: none is written into a buffer it holds (each
// is read-only while it does, so that such a write kills the run), drawn in
// place or into the pool's own bitmaps, with the frame rate's box over it,
// in RGB565 or converted; and every frame commits.
TEST(DisplayWayland, NoFrameIsWrittenIntoABufferTheCompositorHolds)
{
	const HeldCase cases[] = {
		{"in place", {}, {}, true},
		{"in place, --fps", {"--fps"}, {}, true},
		{"in place, rgb16", {"--color-space", "rgb16"}, {}, true},
		{"converted, rgb15", {"--color-space", "rgb15"}, {}, false},
		{"the pool's bitmaps", {}, {{"SAVERHOST_NO_BUFFER_MOVES", "1"}}, false},
	};
	START_SWAY(sway);
	// Small, so that a converted run under ThreadSanitizer still draws
	// faster than it is shown.
	ASSERT_EQ(sway.Msg({"output", "HEADLESS-1", "mode", "640x360@60Hz"}), 0);
	for (const HeldCase& c : cases) {
		SCOPED_TRACE(c.name);
		ScratchFolder scratch;
		std::vector<std::string> args = RunArgs(scratch, {"--monitor", "HEADLESS-1", "--frames", "200"});
		args.insert(args.end(), c.args.begin(), c.args.end());
		std::map<std::string, std::string> env = c.env;
		env.insert(kGuard);
		env["SAVERHOST_NOTE_FIRST_FRAME"] = "1";
		BackgroundProcess run(args, sway.Env(env), scratch / "out.txt", scratch / "err.txt");
		const std::optional<int> status = run.WaitExit(60s);
		const std::string err = ReadText(scratch / "err.txt");
		ASSERT_TRUE(status.has_value()) << err;
		EXPECT_EQ(run.KilledBy(), 0) << "killed by signal " << run.KilledBy() << ": " << err;
		EXPECT_EQ(*status, 0) << err;
		EXPECT_EQ(Count(err, kInPlace), c.inPlace ? 1u : 0u) << err;
		// About as many shown as the 60 Hz refresh allows in two seconds.
		const size_t at = err.find("frames shown a second (");
		ASSERT_NE(at, std::string::npos) << err;
		EXPECT_GT(std::stoi(err.substr(at + std::strlen("frames shown a second ("))), 60) << err;
	}
}

// Where the picture lies in the capture, pixel for pixel; none when it is
// nowhere.
std::optional<std::pair<int, int>> Find(const BBitmap* capture, const BBitmap& picture)
{
	if (capture == nullptr)
		return std::nullopt;
	const int width = kits::WidthOf(picture), height = kits::HeightOf(picture);
	const auto same = [](rgb_color a, rgb_color b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; };
	const rgb_color corner = kits::PixelAt(picture, 0, 0);
	for (int top = 0; top + height <= kits::HeightOf(*capture); top++) {
		for (int left = 0; left + width <= kits::WidthOf(*capture); left++) {
			if (!same(kits::PixelAt(*capture, left, top), corner))
				continue;
			bool all = true;
			for (int y = 0; y < height && all; y++) {
				for (int x = 0; x < width && all; x++)
					all = same(kits::PixelAt(*capture, left + x, top + y), kits::PixelAt(picture, x, y));
			}
			if (all)
				return std::make_pair(left, top);
		}
	}
	return std::nullopt;
}

struct WindowCase {
	const char* name;
	const char* resolution;
	const char* scale;
	bool panel;  // the panel, else a run in a window
};

void PrintTo(const WindowCase& c, std::ostream* os)
{
	*os << c.name;
}

class DisplayWaylandWindowScale : public ::testing::TestWithParam<WindowCase> {};

// Windows of our own (a run in a window, the panel) at the output's scale:
// the output shows the picture they draw pixel for pixel, as a file of it
// holds it. At 1.5 SDL draws at 2 and sway shrinks it, the picture
// stretched by as much (under sway's pixman renderer, still exact).
TEST_P(DisplayWaylandWindowScale, ShowsThePicturePixelForPixel)
{
	const WindowCase& c = GetParam();
	START_SWAY(sway);
	ASSERT_EQ(sway.Msg({"output", "HEADLESS-1", "resolution", c.resolution, "scale", c.scale}), 0);
	ScratchFolder scratch;
	const std::string picture = scratch / "picture.png";
	saverhost::WritePng(*Pattern(640, 360), picture);
	const std::vector<std::string> base = c.panel
		? std::vector<std::string>{SAVERHOST_PATH, "config", "--settings", scratch / "none"}
		: RunArgs(scratch, {"--screen", picture});
	std::vector<std::string> written = base, shown = base;
	if (c.panel) {
		written.insert(written.end(), {"--out", scratch / "want.png"});
	} else {
		std::filesystem::create_directories(scratch / "frames");
		written.insert(written.end(), {"--out", scratch / "frames/", "--frames", "1"});
	}
	const ProcessResult file = RunProgram(written[0], {written.begin() + 1, written.end()}, scratch.Path());
	ASSERT_EQ(file.status, 0) << file.err;
	const std::unique_ptr<BBitmap> want = saverhost::ReadPng(c.panel ? scratch / "want.png"
		: scratch / "frames/frame-00000.png");
	// The first frame stands still for the whole test.
	shown.insert(shown.end(), {"--window"});
	if (!c.panel)
		shown.insert(shown.end(), {"--delay", "10000000"});
	BackgroundProcess window(shown, sway.Env(), scratch / "out.txt", scratch / "err.txt");
	std::optional<std::pair<int, int>> at;
	const auto deadline = std::chrono::steady_clock::now() + 10s;
	while (!at && std::chrono::steady_clock::now() < deadline && window.Running()) {
		std::this_thread::sleep_for(200ms);
		at = Find(sway.Capture("HEADLESS-1").get(), *want);
	}
	EXPECT_TRUE(at.has_value()) << "the window does not show its picture pixel for pixel at " << c.name << ": "
								<< ReadText(scratch / "err.txt");
	window.Signal(SIGTERM);
	EXPECT_TRUE(window.WaitExit(10s).has_value());
}

const WindowCase kWindowScales[] = {
	{"RunScale1", "1280x720", "1", false},
	{"RunScale2", "1920x1080", "2", false},
	{"RunScale1Point5", "1920x1080", "1.5", false},
	{"PanelScale2", "1920x1080", "2", true},
};
INSTANTIATE_TEST_SUITE_P(Shapes, DisplayWaylandWindowScale, ::testing::ValuesIn(kWindowScales),
	[](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

// A click on the panel at scale 2 lands where it shows: on the Config tab,
// whose page then shows, pixel for pixel as a file of that page holds it.
TEST(DisplayWayland, APanelsClickAtScale2LandsWhereItShows)
{
	START_SWAY(sway);
	ASSERT_EQ(sway.Msg({"output", "HEADLESS-1", "resolution", "1920x1080", "scale", "2"}), 0);
	ScratchFolder scratch;
	BPoint tab;
	{
		ConfigRig rig(BMessage(), 400, 220);
		PanelParts parts = rig.Parts();
		rig.Locked([&] {
			const BRect frame = parts.tabs->TabFrame(1);
			tab = parts.tabs->ConvertToWindow(BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
		});
		rig.window.Close();
	}
	const std::vector<std::string> panel = {"config", QK_ADDON_PATH, "--settings", scratch / "none"};
	for (const char* page : {"0", "1"}) {
		std::vector<std::string> args = panel;
		args.insert(args.end(), {"--tab", page, "--out", scratch / (std::string("page") + page + ".png")});
		const ProcessResult file = RunProgram(SAVERHOST_PATH, args, scratch.Path());
		ASSERT_EQ(file.status, 0) << file.err;
	}
	std::vector<std::string> shown = {SAVERHOST_PATH};
	shown.insert(shown.end(), panel.begin(), panel.end());
	shown.push_back("--window");
	BackgroundProcess window(shown, sway.Env(), scratch / "out.txt", scratch / "err.txt");
	std::optional<std::pair<int, int>> at;
	const auto deadline = std::chrono::steady_clock::now() + 10s;
	while (!at && std::chrono::steady_clock::now() < deadline && window.Running()) {
		std::this_thread::sleep_for(200ms);
		at = Find(sway.Capture("HEADLESS-1").get(), *saverhost::ReadPng(scratch / "page0.png"));
	}
	ASSERT_TRUE(at.has_value()) << ReadText(scratch / "err.txt");
	// The output's units are two of its pixels.
	const int x = (at->first + int(tab.x)) / 2, y = (at->second + int(tab.y)) / 2;
	ASSERT_EQ(RunTool({QK_VIRTUAL_POINTER_PATH, "click", std::to_string(x), std::to_string(y), "960", "540"},
		sway.Env()), 0);
	const std::unique_ptr<BBitmap> config = saverhost::ReadPng(scratch / "page1.png");
	std::optional<std::pair<int, int>> shows;
	const auto until = std::chrono::steady_clock::now() + 5s;
	while (!shows && std::chrono::steady_clock::now() < until) {
		std::this_thread::sleep_for(200ms);
		shows = Find(sway.Capture("HEADLESS-1").get(), *config);
	}
	EXPECT_TRUE(shows.has_value()) << "the click at " << tab.x << "," << tab.y << " of the panel did not open its Config page";
	window.Signal(SIGTERM);
	EXPECT_TRUE(window.WaitExit(10s).has_value());
}

struct InputCase {
	const char* name;
	std::vector<std::string> argv;  // QK_VIRTUAL_POINTER stands for the tests' pointer
};

void PrintTo(const InputCase& c, std::ostream* os)
{
	*os << c.name;
}

class DisplayWaylandInput : public ::testing::TestWithParam<InputCase> {};

// A key, a button, a scroll or the pointer moving over the surface ends
// the run at once, as on X11.
TEST_P(DisplayWaylandInput, EndsTheRun)
{
	START_SWAY(sway);
	ScratchFolder scratch;
	BackgroundProcess run(RunArgs(scratch, {"--monitor", "HEADLESS-1"}),
		sway.Env({{"SAVERHOST_NOTE_FIRST_FRAME", "1"}}), scratch / "out.txt", scratch / "err.txt");
	ASSERT_TRUE(FirstFrames(scratch / "err.txt", 1)) << ReadText(scratch / "err.txt");
	// Still: a pointer that comes and does not move leaves it alone.
	ASSERT_EQ(RunTool({QK_VIRTUAL_POINTER_PATH, "motion", "0", "0", "2"}, sway.Env()), 0);
	std::this_thread::sleep_for(300ms);
	ASSERT_TRUE(run.Running()) << ReadText(scratch / "err.txt");
	std::vector<std::string> argv = GetParam().argv;
	if (argv[0] == "QK_VIRTUAL_POINTER")
		argv[0] = QK_VIRTUAL_POINTER_PATH;
	ASSERT_EQ(RunTool(argv, sway.Env()), 0);
	const std::optional<int> status = run.WaitExit(3s);
	ASSERT_TRUE(status.has_value()) << GetParam().name << " did not end the run";
	EXPECT_EQ(*status, 0) << ReadText(scratch / "err.txt");
}

const InputCase kInputs[] = {
	{"Key", {"wtype", "-s", "200", "q"}},
	{"Button", {"QK_VIRTUAL_POINTER", "button"}},
	{"Scroll", {"QK_VIRTUAL_POINTER", "scroll"}},
	{"Motion", {"QK_VIRTUAL_POINTER", "motion", "20", "15", "3"}},
};
INSTANTIATE_TEST_SUITE_P(Inputs, DisplayWaylandInput, ::testing::ValuesIn(kInputs),
	[](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

// The compositor killed mid-run: the run ends at once with the display's
// status and the line that says so, over one output or all of them.
TEST(DisplayWayland, TheCompositorsLossEndsTheRun)
{
	for (const bool every : {false, true}) {
		START_SWAY(sway);
		ScratchFolder scratch;
		BackgroundProcess run(RunArgs(scratch, every ? std::vector<std::string>{} : std::vector<std::string>{
			"--monitor", "HEADLESS-1"}), sway.Env({{"SAVERHOST_NOTE_FIRST_FRAME", "1"}}), scratch / "out.txt",
			scratch / "err.txt");
		ASSERT_TRUE(FirstFrames(scratch / "err.txt", 1)) << ReadText(scratch / "err.txt");
		sway.Kill();
		const std::optional<int> status = run.WaitExit(5s);
		ASSERT_TRUE(status.has_value()) << "a run went on without its compositor";
		EXPECT_EQ(*status, 2);
		const std::string err = ReadText(scratch / "err.txt");
		EXPECT_EQ(Count(err, "saverhost: lost the connection to Wayland display"), 1u) << err;
		EXPECT_NE(err.find("(the compositor went away)\n"), std::string::npos) << err;
	}
}

// While the compositor shows nothing (no frame callback comes: here it is
// stopped, as wlroots' headless outputs cannot be turned off) the run
// draws nothing and spends next to no time; it goes on once shown again.
TEST(DisplayWayland, NoFrameIsDrawnWhileNothingIsShown)
{
	START_SWAY(sway);
	ScratchFolder scratch;
	const std::string picture = scratch / "picture.png";
	saverhost::WritePng(*Pattern(1280, 720), picture);
	BackgroundProcess run(RunArgs(scratch, {"--monitor", "HEADLESS-1", "--screen", picture}),
		sway.Env({{"SAVERHOST_NOTE_FIRST_FRAME", "1"}}), scratch / "out.txt", scratch / "err.txt");
	ASSERT_TRUE(FirstFrames(scratch / "err.txt", 1)) << ReadText(scratch / "err.txt");
	std::this_thread::sleep_for(500ms);
	sway.Freeze();
	std::this_thread::sleep_for(500ms);
	const double before = CpuSeconds(run.Pid());
	std::this_thread::sleep_for(2s);
	const double hidden = CpuSeconds(run.Pid()) - before;
	sway.Thaw();
	EXPECT_LT(hidden, 0.06) << "CPU seconds in 2 s while nothing was shown";
	RecordProperty("HiddenCpuSecondsIn2s", std::to_string(hidden));
	std::this_thread::sleep_for(300ms);
	const std::unique_ptr<BBitmap> one = sway.Capture("HEADLESS-1");
	std::this_thread::sleep_for(200ms);
	const std::unique_ptr<BBitmap> two = sway.Capture("HEADLESS-1");
	ASSERT_TRUE(one && two);
	EXPECT_FALSE(SamePixels(one.get(), *two)) << "the wave stood still once shown again";
	EXPECT_TRUE(run.Running()) << ReadText(scratch / "err.txt");
	run.Signal(SIGTERM);
	EXPECT_TRUE(run.WaitExit(10s).has_value());
	EXPECT_EQ(run.KilledBy(), SIGTERM);
}

// Started as Wayland users start a saver: swayidle's timeout starts the
// run over every output once the seat is idle, and a key ends it.
TEST(DisplayWayland, SwayidleStartsItAndAKeyEndsIt)
{
	if (!HaveProgram("swayidle"))
		QK_NEED("swayidle is not installed (bash scripts/setup tests)");
	START_SWAY(sway);
	ScratchFolder scratch;
	const std::string command = "SAVERHOST_NOTE_FIRST_FRAME=1 " + std::string(SAVERHOST_PATH) + " run --settings "
		+ scratch / "none" + " 2>>" + scratch / "err.txt" + "; echo ended $? >>" + scratch / "err.txt";
	BackgroundProcess idle({"swayidle", "-w", "timeout", "1", command}, sway.Env(), scratch / "idle.out",
		scratch / "idle.err");
	ASSERT_TRUE(FirstFrames(scratch / "err.txt", 1, 10s)) << ReadText(scratch / "err.txt") << ReadText(scratch / "idle.err");
	EXPECT_EQ(RunTool({"wtype", "-s", "200", "x"}, sway.Env()), 0);
	const auto deadline = std::chrono::steady_clock::now() + 10s;
	while (ReadText(scratch / "err.txt").find("ended") == std::string::npos && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(20ms);
	EXPECT_NE(ReadText(scratch / "err.txt").find("ended 0"), std::string::npos) << ReadText(scratch / "err.txt");
	idle.Signal(SIGTERM);
	idle.WaitExit(5s);
}

// A run in a window and the preview open through SDL's Wayland driver.
TEST(DisplayWayland, WindowsOpenThroughSdlsWaylandDriver)
{
	START_SWAY(sway);
	ScratchFolder scratch;
	const ProcessResult window = RunProgram(SAVERHOST_PATH, {"run", "--settings", scratch / "none", "--window",
		"--frames", "20"}, scratch.Path(), sway.Env(), false, 30s);
	EXPECT_EQ(window.status, 0) << window.err;
	EXPECT_EQ(window.err, "");
}
