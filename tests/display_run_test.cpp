// SPDX-License-Identifier: MIT
// saverhost run on a display: full screen over the captured screen, in an
// ordinary window, and in an existing window as an xscreensaver hack; what
// ends each of them.

#include "io/PngFile.h"
#include "SaverhostProcess.h"
#include "TestFiles.h"
#include "core/ColorSpaceNames.h"
#include "core/Size.h"
#include "XvfbDisplay.h"

#include <Bitmap.h>
#include <host/Pixels.h>

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <thread>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace qktest;

const char kTitle[] = "QK_Quaver";
const int kAmplitude = 30;

// Strong waves with short rests, so that most frames move rows.
std::vector<std::string> WaveArgs(const ScratchFolder& scratch)
{
	return {"--settings", scratch / "none.settings", "--set", "amplitude=30", "--set", "pause=1",
		"--set", "frequency=7"};
}

std::vector<std::string> SaverhostArgs(std::vector<std::string> args, const ScratchFolder& scratch)
{
	std::vector<std::string> all = {SAVERHOST_PATH, "run"};
	all.insert(all.end(), args.begin(), args.end());
	for (const std::string& arg : WaveArgs(scratch))
		all.push_back(arg);
	return all;
}

class Saverhost : public BackgroundProcess {
public:
	Saverhost(std::vector<std::string> args, const XvfbServer& server, const ScratchFolder& scratch,
		std::map<std::string, std::string> env = {})
		: BackgroundProcess(SaverhostArgs(std::move(args), scratch), server.Env(WithHome(std::move(env), scratch)),
			scratch / "out.txt", scratch / "err.txt"),
		  fScratch(scratch)
	{
	}

	// As a hack it may show the desktop, unless the test says otherwise.
	static std::map<std::string, std::string> WithHome(std::map<std::string, std::string> env,
		const ScratchFolder& scratch)
	{
		if (env.count("HOME") == 0)
			env["HOME"] = GrabbingHome(scratch);
		return env;
	}

	std::string Out() const { return ReadAll(fScratch / "out.txt"); }
	std::string Err() const { return ReadAll(fScratch / "err.txt"); }

private:
	const ScratchFolder& fScratch;
};

// A 24-bit X pixel of a colour.
unsigned long PixelOf(rgb_color c)
{
	return static_cast<unsigned long>(c.red) << 16 | c.green << 8 | c.blue;
}

int Xdotool(const XvfbServer& server, std::vector<std::string> args)
{
	args.insert(args.begin(), "xdotool");
	return RunTool(args, server.Env());
}

#define QK_NEED_XDOTOOL() QK_NEED(HaveProgram("xdotool") ? "" : "xdotool is not installed (bash scripts/setup tests)")

// ---- Full screen ----

class DisplayFullScreen : public ::testing::TestWithParam<int> {};

// Over the captured screen, the picture on the root with its rows moved;
// the cursor is hidden meanwhile, and a key ends the run cleanly.
TEST_P(DisplayFullScreen, ShowsTheWaveOverTheScreenUntilAKey)
{
	QK_NEED_XDOTOOL();
	const int depth = GetParam(), width = 320, height = 240;
	QK_START_XVFB(server, width, height, depth);
	Display* display = server.X();
	PixelGrid picture = MakeGrid(width, height, [depth](int x, int y) { return RowPattern(x, y, depth); });
	PutGrid(display, server.Root(), 0, 0, picture);
	// The snapshot holds the cursor: keep it in a corner, below the rows checked.
	XWarpPointer(display, None, server.Root(), 0, 0, 0, 0, width - 2, height - 2);
	XSync(display, False);

	ScratchFolder scratch;
	Saverhost run({}, server, scratch);
	ASSERT_NE(WaitForWindow(display, kTitle), 0u) << run.Err();
	EXPECT_TRUE(ShowsTheWave(display, 0, 0, picture, kAmplitude, 0, height - 40)) << run.Err();

	XFixesCursorImage* cursor = XFixesGetCursorImage(display);
	ASSERT_NE(cursor, nullptr);
	for (int i = 0; i < cursor->width * cursor->height; i++)
		ASSERT_EQ(cursor->pixels[i] >> 24, 0u) << "the cursor shows";
	XFree(cursor);

	EXPECT_EQ(Xdotool(server, {"key", "space"}), 0);
	EXPECT_EQ(run.WaitExit(20s), 0) << run.Err();
	EXPECT_EQ(run.Err(), "");
}

INSTANTIATE_TEST_SUITE_P(DisplayDepths, DisplayFullScreen, ::testing::Values(16, 24),
	[](const ::testing::TestParamInfo<int>& info) { return "Depth" + std::to_string(info.param); });

// Every way a screen saver ends ends the run, with status 0 or by the
// signal; a pointer that only trembles does not.
struct Ending {
	const char* name;
	std::vector<std::vector<std::string>> xdotool;  // run in order
	int signal;                                      // or sent
};

void PrintTo(const Ending& c, std::ostream* out)
{
	*out << c.name;
}

class DisplayEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(DisplayEnding, EndsTheRun)
{
	QK_NEED_XDOTOOL();
	const Ending& ending = GetParam();
	QK_START_XVFB(server, 160, 120, 24);
	ScratchFolder scratch;
	Saverhost run({"--screen", "testcard"}, server, scratch);
	ASSERT_NE(WaitForWindow(server.X(), kTitle), 0u) << run.Err();

	// A move of a few pixels is not the user coming back.
	EXPECT_EQ(Xdotool(server, {"mousemove_relative", "3", "3"}), 0);
	EXPECT_FALSE(run.WaitExit(500ms)) << "a small move ended the run";

	for (const auto& command : ending.xdotool)
		EXPECT_EQ(Xdotool(server, command), 0);
	if (ending.signal != 0) {
		// Ended by a signal, it dies by that signal once it cleaned up.
		run.Signal(ending.signal);
		EXPECT_TRUE(run.WaitExit(1s)) << run.Err();
		EXPECT_EQ(run.KilledBy(), ending.signal) << run.Err();
	} else
		EXPECT_EQ(run.WaitExit(20s), 0) << run.Err();
	EXPECT_EQ(run.Err(), "");
}

INSTANTIATE_TEST_SUITE_P(DisplayEndings, DisplayEnding,
	::testing::Values(Ending{"Key", {{"key", "Escape"}}, 0}, Ending{"Click", {{"click", "1"}}, 0},
		Ending{"Move", {{"mousemove_relative", "40", "0"}}, 0}, Ending{"Sigterm", {}, SIGTERM},
		Ending{"Sigint", {}, SIGINT}),
	[](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// ---- An ordinary window ----

struct WindowCase {
	const char* name;
	const char* present;     // SAVERHOST_PRESENT
	const char* colorSpace;  // --color-space
};

void PrintTo(const WindowCase& c, std::ostream* out)
{
	*out << c.name;
}

class DisplayWindow : public ::testing::TestWithParam<WindowCase> {};

// The screen image in a window of its size, waving, in the bitmap's colour
// space as the window shows it; moving the pointer over it does not end
// the run, a key does, and --fps tells the rate.
TEST_P(DisplayWindow, ShowsTheWaveUntilAKey)
{
	QK_NEED_XDOTOOL();
	const WindowCase& c = GetParam();
	QK_START_XVFB(server, 640, 480, 24);
	Display* display = server.X();
	ScratchFolder scratch;

	const int width = 320, height = 240;
	BBitmap image(BRect(0, 0, width - 1, height - 1), B_RGB32);
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			unsigned long v = RowPattern(x, y, 24);
			kits::SetPixelAt(image, x, y,
				{uint8(v >> 16), uint8(v >> 8), uint8(v), 255});
		}
	}
	saverhost::WritePng(image, scratch / "screen.png");
	// What the window must show: the picture as the colour space keeps it.
	BBitmap kept(image.Bounds(), *saverhost::ColorSpaceNamed(c.colorSpace));
	kits::ConvertBitmap(image, kept);
	PixelGrid picture = MakeGrid(width, height, [&](int x, int y) { return PixelOf(kits::PixelAt(kept, x, y)); });

	Saverhost run({"--window", "--screen", scratch / "screen.png", "--color-space", c.colorSpace, "--fps"},
		server, scratch,
		// SDL's own renderer, not whatever GL driver the machine has.
		{{"SAVERHOST_PRESENT", c.present}, {"SDL_RENDER_DRIVER", "software"},
			{"SDL_FRAMEBUFFER_ACCELERATION", "0"}});
	Window window = WaitForWindow(display, kTitle);
	ASSERT_NE(window, 0u) << run.Err();
	XWindowAttributes attributes;
	ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
	EXPECT_EQ(attributes.width, width);
	EXPECT_EQ(attributes.height, height);
	int x = 0, y = 0;
	Window child;
	XTranslateCoordinates(display, window, server.Root(), 0, 0, &x, &y, &child);
	// --fps draws the frame rate and the load in the lower left corner, white
	// on black, in two lines of 24 pixels 10 pixels above the bottom.
	EXPECT_TRUE(ShowsTheWave(display, x, y, picture, kAmplitude, 0, height - 80)) << run.Err();
	PixelGrid corner = Screenshot(display, x, y + height - 70, 160, 60);
	const unsigned long white = (1UL << attributes.depth) - 1;
	EXPECT_NE(std::count(corner.pixels.begin(), corner.pixels.end(), 0UL), 0) << "no black box";
	EXPECT_NE(std::count(corner.pixels.begin(), corner.pixels.end(), white), 0) << "no white text";

	EXPECT_EQ(Xdotool(server, {"mousemove", "--window", std::to_string(window), "20", "20"}), 0);
	EXPECT_EQ(Xdotool(server, {"mousemove", "--window", std::to_string(window), "200", "100"}), 0);
	EXPECT_FALSE(run.WaitExit(300ms)) << "moving the pointer ended a windowed run";
	EXPECT_EQ(Xdotool(server, {"key", "space"}), 0);
	EXPECT_EQ(run.WaitExit(20s), 0) << run.Err();
	EXPECT_EQ(run.Err(), "");
	EXPECT_NE(run.Out().find(" frames per second ("), std::string::npos) << run.Out();
}

INSTANTIATE_TEST_SUITE_P(DisplayPresenters, DisplayWindow,
	::testing::Values(WindowCase{"SharedMemoryRgb32", "", "rgb32"},
		WindowCase{"SharedMemoryRgb16", "", "rgb16"}, WindowCase{"SharedMemoryCmap8", "", "cmap8"},
		WindowCase{"TextureRgb32", "texture", "rgb32"}, WindowCase{"TextureCmap8", "texture", "cmap8"}),
	[](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

// --frames ends a run on a display by itself, and an 8-bit PseudoColor
// display, where nothing can show it, ends it at once with status 1.
TEST(DisplayRun, FramesEndItAndPseudoColorCannotShowIt)
{
	ScratchFolder scratch;
	{
		QK_START_XVFB(server, 160, 120, 24);
		ProcessResult result = RunSaverhost({"run", "--window", "--frames", "20", "--fps", "--settings",
			scratch / "none"}, scratch.Path(), server.Env());
		EXPECT_EQ(result.status, 0) << result.err;
		EXPECT_NE(result.out.find("frames per second (20 frames)"), std::string::npos) << result.out;
	}
	{
		QK_START_XVFB(server, 160, 120, 8);
		ProcessResult result = RunSaverhost({"run", "--settings", scratch / "none"}, scratch.Path(),
			server.Env());
		EXPECT_EQ(result.status, 2);  // the display cannot show it
		EXPECT_TRUE(IsOneSaverhostLine(result.err));
		EXPECT_NE(result.err.find("8-bit PseudoColor"), std::string::npos) << result.err;
	}
}

// A window that cannot be drawn in at all is named as such, not taken for
// a display of no depth.
TEST(DisplayRun, AnInputOnlyWindowIsRefusedAsSuch)
{
	ScratchFolder scratch;
	QK_START_XVFB(server, 160, 120, 24);
	XSetWindowAttributes attributes = {};
	Window window = XCreateWindow(server.X(), server.Root(), 0, 0, 50, 40, 0, 0, InputOnly, CopyFromParent, 0,
		&attributes);
	XMapWindow(server.X(), window);
	XSync(server.X(), False);
	ProcessResult result = RunSaverhost({"run", "--settings", scratch / "none", "--window-id",
		std::to_string(window)}, scratch.Path(), server.Env());
	EXPECT_EQ(result.status, 2) << result.err;
	EXPECT_TRUE(IsOneSaverhostLine(result.err));
	EXPECT_NE(result.err.find("InputOnly"), std::string::npos) << result.err;
	EXPECT_EQ(result.err.find("0-bit"), std::string::npos) << result.err;
}

// Fonts that cannot be drawn do not hold a run with --fps: it says so once,
// whether the run ends before the fonts are known or after, and still
// prints the rate at the end.
TEST(DisplayRun, FpsWithoutFontsSaysSoOnceAndStillCounts)
{
	ScratchFolder scratch;
	WriteAll(scratch / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
	QK_START_XVFB(server, 160, 120, 24);
	for (const char* frames : {"1", "30"}) {
		SCOPED_TRACE(frames);
		ProcessResult result = RunSaverhost({"run", "--window", "--frames", frames, "--fps", "--settings",
			scratch / "none"}, scratch.Path(), server.Env({{"FONTCONFIG_FILE", scratch / "fonts.conf"}}));
		EXPECT_EQ(result.status, 0) << result.err;
		EXPECT_TRUE(IsOneSaverhostLine(result.err));
		EXPECT_NE(result.err.find("--fps: cannot draw the frame rate (font "), std::string::npos) << result.err;
		EXPECT_NE(result.out.find(std::string("frames per second (") + frames + " frames)"), std::string::npos)
			<< result.out;
	}
}

// SDL is loaded only for a window of saverhost's own: with a broken SDL
// found first, a run into the root window still runs, and one in a window
// says in one line that SDL cannot be loaded.
TEST(DisplayRun, SdlIsLoadedOnlyForAWindowOfItsOwn)
{
	ScratchFolder scratch;
	std::filesystem::create_directory(scratch / "lib");
	WriteAll(scratch / "lib" + "/" QK_SDL_SONAME, "not a library\n");
	QK_START_XVFB(server, 160, 120, 24);
	const auto env = server.Env({{"LD_LIBRARY_PATH", scratch / "lib"}});

	ProcessResult root = RunSaverhost({"run", "--root", "--frames", "3", "--settings", scratch / "none"},
		scratch.Path(), env);
	EXPECT_EQ(root.status, 0) << root.err;
	EXPECT_EQ(root.err, "");

	ProcessResult window = RunSaverhost({"run", "--window", "--frames", "3", "--settings",
		scratch / "none"}, scratch.Path(), env);
	EXPECT_EQ(window.status, 2);
	EXPECT_TRUE(IsOneSaverhostLine(window.err));
	EXPECT_NE(window.err.find("saverhost: cannot load SDL ("), std::string::npos) << window.err;
}

// ---- As an xscreensaver hack ----

struct HackCase {
	const char* name;
	bool screenshot;  // the daemon left a picture on the window
	bool explicitId;  // --window-id names it, and XSCREENSAVER_WINDOW another window
};

void PrintTo(const HackCase& c, std::ostream* out)
{
	*out << c.name;
}

class DisplayHack : public ::testing::TestWithParam<HackCase> {};

// The wave inside the hack's window and nowhere else; the window's new size
// is followed; SIGTERM ends it within a second, by the signal.
TEST_P(DisplayHack, DrawsIntoTheWindowUntilSigterm)
{
	const HackCase& c = GetParam();
	const int screenWidth = 800, screenHeight = 600;
	QK_START_XVFB(server, screenWidth, screenHeight, 24);
	Display* display = server.X();
	const int width = 300, height = 200, left = 100, top = 80;
	PixelGrid desktop = MakeGrid(screenWidth, screenHeight,
		[](int x, int y) { return RowPattern(x + 1000, y + 7, 24); });
	// The root's background, which the server paints again wherever a
	// window leaves.
	Pixmap background = XCreatePixmap(display, server.Root(), screenWidth, screenHeight, 24);
	PutGrid(display, background, 0, 0, desktop);
	XSetWindowBackgroundPixmap(display, server.Root(), background);
	XClearWindow(display, server.Root());
	XSync(display, False);

	auto makeWindow = [&](int x, int y) {
		XSetWindowAttributes attributes = {};
		attributes.override_redirect = True;
		attributes.background_pixmap = None;
		Window window = XCreateWindow(display, server.Root(), x, y, width, height, 0, CopyFromParent,
			InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixmap, &attributes);
		XMapWindow(display, window);
		XSync(display, False);
		return window;
	};
	Window window = makeWindow(left, top);
	Window other = c.explicitId ? makeWindow(left, top + height + 20) : 0;
	PixelGrid picture = MakeGrid(width, height, [](int x, int y) { return RowPattern(x, y, 24); });
	if (c.screenshot) {
		Pixmap pixmap = XCreatePixmap(display, window, width, height, 24);
		PutGrid(display, pixmap, 0, 0, picture);
		Atom property = XInternAtom(display, "_SCREENSAVER_SCREENSHOT", False);
		XChangeProperty(display, window, property, XA_PIXMAP, 32, PropModeReplace,
			reinterpret_cast<unsigned char*>(&pixmap), 1);
	} else
		PutGrid(display, window, 0, 0, picture);
	PixelGrid otherBefore = Screenshot(display, left, top + height + 20, width, height);

	ScratchFolder scratch;
	std::vector<std::string> args = {"--root"};
	std::map<std::string, std::string> env = {{"XSCREENSAVER_WINDOW", std::to_string(window)}};
	if (c.explicitId) {
		std::ostringstream hex;
		hex << "0x" << std::hex << window;
		args = {"-root", "--window-id", hex.str()};
		env["XSCREENSAVER_WINDOW"] = std::to_string(other);
	}
	Saverhost run(args, server, scratch, env);
	EXPECT_TRUE(ShowsTheWave(display, left, top, picture, kAmplitude)) << run.Err();

	// Nothing outside the window changed.
	PixelGrid leftOf = Screenshot(display, 0, 0, left, screenHeight);
	for (int y = 0; y < screenHeight; y++) {
		for (int x = 0; x < left; x++)
			ASSERT_EQ(leftOf.At(x, y), desktop.At(x, y)) << x << "," << y;
	}
	if (c.explicitId) {
		PixelGrid otherAfter = Screenshot(display, left, top + height + 20, width, height);
		EXPECT_EQ(otherAfter.pixels, otherBefore.pixels) << "drew into XSCREENSAVER_WINDOW, not --window-id";
	}

	// A bigger window. xscreensaver's own: the picture, padded with black,
	// waves over all of it. A window named by --window-id: its picture is
	// read again for its new size, and its screenshot of the size it had is
	// none, so it is the desktop under it.
	XResizeWindow(display, window, width + 60, height + 20);
	XSync(display, False);
	PixelGrid padded = MakeGrid(width + 60, height + 20, [&](int x, int y) {
		if (c.explicitId)
			return desktop.At(left + x, top + y);
		return x < width && y < height ? picture.At(x, y) : 0;
	});
	EXPECT_TRUE(ShowsTheWave(display, left, top, padded, kAmplitude, 0, c.explicitId ? height + 20 : height))
		<< run.Err();

	run.Signal(SIGTERM);
	EXPECT_TRUE(run.WaitExit(1s)) << run.Err();
	EXPECT_EQ(run.KilledBy(), SIGTERM) << run.Err();
	EXPECT_EQ(run.Err(), "");
}

INSTANTIATE_TEST_SUITE_P(DisplayHacks, DisplayHack,
	::testing::Values(HackCase{"Screenshot", true, false}, HackCase{"Capture", false, false},
		HackCase{"WindowIdFirst", true, true}),
	[](const ::testing::TestParamInfo<HackCase>& info) { return std::string(info.param.name); });

struct PaneCase {
	const char* name;
	bool screenshot;  // the dialog left a picture of the screen on its pane
	std::vector<std::string> server = {};  // the X server's options
};

void PrintTo(const PaneCase& c, std::ostream* out)
{
	*out << c.name;
}

class DisplayPreviewPane : public ::testing::TestWithParam<PaneCase> {};

// In a window named by --window-id the picture is the part of the screen the
// window covers: cut from the picture of the whole screen that xscreensaver's
// dialog leaves on its preview pane, or else read from the screen with the
// window out of the way; never the window's own content, never the corner of
// the screen.
TEST_P(DisplayPreviewPane, ShowsThePartOfTheScreenUnderThePane)
{
	const PaneCase& c = GetParam();
	const int screenWidth = 400, screenHeight = 300;
	QK_START_XVFB(server, screenWidth, screenHeight, 24, c.server);
	Display* display = server.X();
	const int width = 120, height = 90, left = 150, top = 100;

	// The desktop as the root's background, which the server paints again
	// by itself wherever a window goes away.
	PixelGrid desktop = MakeGrid(screenWidth, screenHeight,
		[](int x, int y) { return RowPattern(x + 1000, y + 7, 24); });
	Pixmap background = XCreatePixmap(display, server.Root(), screenWidth, screenHeight, 24);
	PutGrid(display, background, 0, 0, desktop);
	XSetWindowBackgroundPixmap(display, server.Root(), background);
	XClearWindow(display, server.Root());

	XSetWindowAttributes attributes = {};
	attributes.override_redirect = True;
	attributes.background_pixel = 0;
	Window pane = XCreateWindow(display, server.Root(), left, top, width, height, 0, CopyFromParent,
		InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
	XMapWindow(display, pane);
	PutGrid(display, pane, 0, 0, MakeGrid(width, height, [](int x, int y) { return RowPattern(x + 5, y + 3000, 24); }));
	PixelGrid screen = desktop;
	if (c.screenshot) {
		// What the screen showed before the dialog opened, not the desktop now.
		screen = MakeGrid(screenWidth, screenHeight, [](int x, int y) { return RowPattern(x + 77, y + 555, 24); });
		Pixmap pixmap = XCreatePixmap(display, pane, screenWidth, screenHeight, 24);
		PutGrid(display, pixmap, 0, 0, screen);
		Atom property = XInternAtom(display, "_SCREENSAVER_SCREENSHOT", False);
		XChangeProperty(display, pane, property, XA_PIXMAP, 32, PropModeReplace,
			reinterpret_cast<unsigned char*>(&pixmap), 1);
	}
	XSync(display, False);
	PixelGrid under = MakeGrid(width, height, [&](int x, int y) { return screen.At(left + x, top + y); });

	ScratchFolder scratch;
	std::ostringstream hex;
	hex << "0x" << std::hex << pane;
	Saverhost run({"--window-id", hex.str()}, server, scratch);
	EXPECT_TRUE(ShowsTheWave(display, left, top, under, kAmplitude)) << run.Err();
	// The pane is back where it was, and nothing outside it changed.
	XWindowAttributes now;
	ASSERT_TRUE(XGetWindowAttributes(display, pane, &now));
	EXPECT_EQ(now.map_state, IsViewable);
	PixelGrid leftOf = Screenshot(display, 0, 0, left, screenHeight);
	for (int y = 0; y < screenHeight; y++) {
		for (int x = 0; x < left; x++)
			ASSERT_EQ(leftOf.At(x, y), desktop.At(x, y)) << x << "," << y;
	}

	// Made larger, then smaller (as the dialog is): each time the picture is
	// cut again for the new size, so no band of black waves through it.
	for (saverhost::Size size : {saverhost::Size{width + 80, height + 50}, saverhost::Size{width - 40, height - 30}}) {
		XResizeWindow(display, pane, size.width, size.height);
		XSync(display, False);
		PixelGrid grown = MakeGrid(size.width, size.height, [&](int x, int y) { return screen.At(left + x, top + y); });
		EXPECT_TRUE(ShowsTheWave(display, left, top, grown, kAmplitude)) << saverhost::SizeText(size) << "\n" << run.Err();
	}

	run.Signal(SIGTERM);
	EXPECT_TRUE(run.WaitExit(2s)) << run.Err();
}

INSTANTIATE_TEST_SUITE_P(DisplayPreviewPanes, DisplayPreviewPane,
	::testing::Values(PaneCase{"ScreenshotOfTheScreen", true}, PaneCase{"NoScreenshot", false},
		PaneCase{"NoScreenshotNoDamageExtension", false, {"-extension", "DAMAGE"}}),
	[](const ::testing::TestParamInfo<PaneCase>& info) { return std::string(info.param.name); });

// A window of another client that, like most programs, paints itself only
// when told that it shows again (no background of its own, so that until
// then the screen keeps what covered it), and takes its time doing so. A
// process of its own, so that no connection is used from two threads.
class SlowRepainter {
public:
	SlowRepainter(const XvfbServer& server, int x, int y, int width, int height,
		std::chrono::milliseconds delay)
		: fContent(MakeGrid(width, height, [](int px, int py) { return RowPattern(px + 300, py + 90, 24); }))
	{
		const std::string name = server.Name();
		int ready[2];
		if (pipe(ready) != 0)
			return;
		fPid = fork();
		if (fPid == 0) {
			prctl(PR_SET_PDEATHSIG, SIGKILL);
			close(ready[0]);
			Serve(name, x, y, width, height, delay, ready[1]);
			_exit(1);
		}
		close(ready[1]);
		// Mapped before the test's windows, so that they stack above it.
		pollfd mapped = {ready[0], POLLIN, 0};
		char byte = 0;
		fMapped = fPid > 0 && poll(&mapped, 1, 10000) == 1 && read(ready[0], &byte, 1) == 1;
		close(ready[0]);
	}

	~SlowRepainter()
	{
		if (fPid > 0) {
			kill(fPid, SIGKILL);
			waitpid(fPid, NULL, 0);
		}
	}

	bool Started() const { return fMapped; }
	const PixelGrid& Content() const { return fContent; }

private:
	void Serve(const std::string& name, int x, int y, int width, int height,
		std::chrono::milliseconds delay, int ready)
	{
		Display* display = XOpenDisplay(name.c_str());
		if (display == NULL)
			return;
		XSetWindowAttributes attributes = {};
		attributes.override_redirect = True;
		attributes.background_pixmap = None;
		attributes.event_mask = ExposureMask;
		Window window = XCreateWindow(display, DefaultRootWindow(display), x, y, width, height, 0,
			CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixmap | CWEventMask,
			&attributes);
		XMapWindow(display, window);
		XSync(display, False);
		if (write(ready, "", 1) != 1)
			return;
		for (;;) {
			XEvent event;
			XNextEvent(display, &event);
			if (event.type != Expose)
				continue;
			std::this_thread::sleep_for(delay);
			// Every exposure that came meanwhile is answered by this painting.
			while (XCheckTypedWindowEvent(display, window, Expose, &event)) {
			}
			PutGrid(display, window, 0, 0, fContent);
		}
	}

	PixelGrid fContent;
	pid_t fPid = -1;
	bool fMapped = false;
};

// A signal while the pane is out of the way ends the run only once it is
// back: a window is never left unmapped.
TEST(DisplayPreviewPaneSignal, ASignalWhileThePaneIsAsideLeavesItMapped)
{
	QK_START_XVFB(server, 320, 240, 24);
	Display* display = server.X();
	// A program under the pane that is slow to paint keeps it aside a while.
	SlowRepainter below(server, 40, 30, 100, 80, 1s);
	ASSERT_TRUE(below.Started());
	XSetWindowAttributes attributes = {};
	attributes.override_redirect = True;
	Window pane = XCreateWindow(display, server.Root(), 40, 30, 100, 80, 0, CopyFromParent, InputOutput,
		CopyFromParent, CWOverrideRedirect, &attributes);
	XMapWindow(display, pane);
	XSync(display, False);

	ScratchFolder scratch;
	std::ostringstream hex;
	hex << "0x" << std::hex << pane;
	Saverhost run({"--window-id", hex.str()}, server, scratch);
	XWindowAttributes now = {};
	const auto deadline = std::chrono::steady_clock::now() + 10s;
	do
		XGetWindowAttributes(display, pane, &now);
	while (now.map_state == IsViewable && std::chrono::steady_clock::now() < deadline);
	ASSERT_NE(now.map_state, IsViewable) << "the pane never stepped aside\n" << run.Err();
	run.Signal(SIGTERM);
	EXPECT_TRUE(run.WaitExit(2s)) << run.Err();
	EXPECT_EQ(run.KilledBy(), SIGTERM) << run.Err();
	ASSERT_TRUE(XGetWindowAttributes(display, pane, &now));
	EXPECT_EQ(now.map_state, IsViewable);
}

// Without a picture left on the pane, what is read is what the screen shows
// once the windows under it have painted themselves again: a program that
// answers only after a while as well as the root, which the server paints at
// once.
TEST(DisplayPreviewPaneRepaint, TheWindowsUnderThePaneArePaintedAgainFirst)
{
	const int screenWidth = 400, screenHeight = 300;
	QK_START_XVFB(server, screenWidth, screenHeight, 24);
	Display* display = server.X();
	const unsigned long rootColour = 0x2050a0;
	XSetWindowBackground(display, server.Root(), rootColour);
	XClearWindow(display, server.Root());
	// The pane lies half over the program's window, half over the root.
	const int belowLeft = 100, belowTop = 60, belowWidth = 150, belowHeight = 160;
	SlowRepainter below(server, belowLeft, belowTop, belowWidth, belowHeight, 30ms);
	ASSERT_TRUE(below.Started());
	const auto painted = std::chrono::steady_clock::now() + 10s;
	while (Screenshot(display, belowLeft, belowTop, 1, 1).At(0, 0) != below.Content().At(0, 0)
		&& std::chrono::steady_clock::now() < painted)
		std::this_thread::sleep_for(10ms);

	const int width = 120, height = 90, left = 190, top = 100;
	XSetWindowAttributes attributes = {};
	attributes.override_redirect = True;
	Window pane = XCreateWindow(display, server.Root(), left, top, width, height, 0, CopyFromParent,
		InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
	XMapWindow(display, pane);
	// What the screen would keep where the program has not painted yet.
	PutGrid(display, pane, 0, 0, MakeGrid(width, height, [](int x, int y) { return RowPattern(x + 5, y + 3000, 24); }));
	PixelGrid under = MakeGrid(width, height, [&](int x, int y) {
		const int bx = left + x - belowLeft, by = top + y - belowTop;
		return bx < belowWidth && by < belowHeight ? below.Content().At(bx, by) : rootColour;
	});

	ScratchFolder scratch;
	std::ostringstream hex;
	hex << "0x" << std::hex << pane;
	Saverhost run({"--window-id", hex.str()}, server, scratch);
	EXPECT_TRUE(ShowsTheWave(display, left, top, under, kAmplitude)) << run.Err();
	run.Signal(SIGTERM);
	EXPECT_TRUE(run.WaitExit(2s)) << run.Err();
}

// On a display --delay spaces the frames at least that far apart: the rate
// can only come out lower than asked, however loaded the machine is.
TEST(DisplayRun, DelaySpacesTheFramesOnADisplay)
{
	ScratchFolder scratch;
	QK_START_XVFB(server, 160, 120, 24);
	ProcessResult result = RunSaverhost({"run", "--window", "--frames", "8", "--delay", "40000", "--fps",
		"--settings", scratch / "none"}, scratch.Path(), server.Env());
	ASSERT_EQ(result.status, 0) << result.err;
	const double rate = std::atof(result.out.c_str());
	EXPECT_GT(rate, 0) << result.out;
	EXPECT_LE(rate, 25.5) << result.out;
}

}  // namespace
