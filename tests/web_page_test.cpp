// SPDX-License-Identifier: MIT
// The page in real browsers: the add-on and the kits built to WebAssembly,
// loaded by headless Chromium and Firefox ESR from a plain loopback server.
// Its canvas after N frames must be, pixel for pixel, saverhost's last frame
// of the same run. What the page needs (build-web/dist, node, the drivers'
// packages, the browser) is checked first, and its absence fails the test.

#include "QK_Quaver.h"
#include "SaverFixture.h"
#include "SaverhostFrames.h"
#include "TestRules.h"
#include "Settings.h"
#include "panel/ConfigPanel.h"
#include "io/PngFile.h"
#include "image_test_support.h"

#include <Slider.h>
#include <host/MainScreen.h>
#include <host/Pixels.h>
#include <host/ViewTarget.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kWeb = std::string(QK_SOURCE_DIR) + "/web";
const std::string kDist = QK_PAGE_DIST;
const std::string kChromium = "chromium";
const std::string kFirefox = "firefox";

// Why the page cannot be tried here in the browser, or empty.
std::string MissingForThePage(const std::string& browser = kChromium)
{
	namespace fs = std::filesystem;
	for (const char* file : {"index.html", "page.js", "offline.js", "quaver.js", "quaver.wasm"}) {
		if (!fs::exists(kDist + "/" + file))
			return kDist + "/" + file + " is not built (bash scripts/web --no-serve)";
	}
	if (std::string(QK_NODE).empty() || !fs::exists(QK_NODE))
		return "node is not installed (bash scripts/setup browser)";
	for (const char* package : {"puppeteer-core", "axe-core"}) {
		if (!fs::exists(kWeb + "/node_modules/" + package))
			return std::string("the drivers' package ") + package
				+ " is not installed (npm ci in web/, or bash scripts/setup browser)";
	}
	const std::string program = browser == kFirefox ? "/usr/bin/firefox-esr" : "/usr/bin/chromium";
	if (!fs::exists(program))
		return program + " is not installed (bash scripts/setup browser)";
	return "";
}

struct PageShot {
	std::string report;  // the driver's JSON line
	std::vector<uint8> rgba;
};

// The canvas after the page drew what the query asks, then each step
// ("NAME=VALUE:FRAMES": the slider moved, that many frames more).
bool ShootPage(const qktest::ScratchFolder& dir, const std::string& query,
	const std::vector<std::string>& steps, PageShot* shot, const std::string& browser = kChromium)
{
	const std::string out = dir / "canvas.rgba";
	std::vector<std::string> args = {kWeb + "/tools/drive.mjs", "--dist", kDist,
		"--query", query, "--out", out, "--browser", browser};
	for (const std::string& step : steps) {
		args.push_back("--then");
		args.push_back(step);
	}
	qktest::ProcessResult result = qktest::RunProgram(QK_NODE, args, dir.Path());
	EXPECT_EQ(result.status, 0) << result.err;
	if (result.status != 0)
		return false;
	shot->report = result.out;
	std::ifstream in(out, std::ios::binary);
	shot->rgba.assign(std::istreambuf_iterator<char>(in), {});
	return true;
}

// Every pixel of the picture against the RGBA bytes, through its stride.
::testing::AssertionResult SamePixels(const BBitmap& picture, const std::vector<uint8>& rgba)
{
	const int32 width = picture.Bounds().IntegerWidth() + 1;
	const int32 height = picture.Bounds().IntegerHeight() + 1;
	if (rgba.size() != static_cast<size_t>(width) * height * 4)
		return ::testing::AssertionFailure() << "the canvas has " << rgba.size() << " bytes, not "
											 << width << "x" << height << "x4";
	int32 mismatches = 0;
	std::string first;
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++) {
			const rgb_color c = kits::PixelAt(picture, x, y);
			const uint8* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
			if (c.red == p[0] && c.green == p[1] && c.blue == p[2] && p[3] == 255)
				continue;
			if (mismatches++ == 0)
				first = std::string("(") + std::to_string(x) + "," + std::to_string(y) + "): expected "
					+ std::to_string(c.red) + "," + std::to_string(c.green) + ","
					+ std::to_string(c.blue) + ", the page has " + std::to_string(p[0]) + ","
					+ std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
		}
	}
	if (mismatches == 0)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << mismatches << " pixels differ, first at " << first;
}

struct PageCase {
	const char* name;
	int32 width;
	int32 height;
	int32 frames;
	std::vector<std::pair<std::string, int32>> settings;
	std::string browser = kChromium;
	std::string view = "2d";  // how the page draws its frames: "2d", or "webgl2"
};

void PrintTo(const PageCase& c, std::ostream* os)
{
	*os << c.name;
}

class WebPage : public ::testing::TestWithParam<PageCase> {};

}  // namespace

TEST_P(WebPage, LastFrameIsSaverhostsLastFrame)
{
	const PageCase& c = GetParam();
	QK_NEED(MissingForThePage(c.browser));
	qktest::ScratchFolder dir;
	const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
	std::vector<std::string> args = {"run", QK_ADDON_PATH, "--screen", "testcard", "--size", size,
		"--frames", std::to_string(c.frames), "--settings", dir / "none.settings", "--out",
		dir / "frames/"};
	std::string query = "screen=testcard&size=" + size + "&frames=" + std::to_string(c.frames)
		+ "&bare=1&draw=" + (c.view == "webgl2" ? "webgl" : "2d");
	for (const auto& [name, value] : c.settings) {
		args.push_back("--set");
		args.push_back(name + "=" + std::to_string(value));
		query += "&" + name + "=" + std::to_string(value);
	}
	qktest::ProcessResult run = qktest::RunSaverhost(args, dir.Path());
	ASSERT_EQ(run.status, 0) << run.err;
	char last[32];
	std::snprintf(last, sizeof(last), "frame-%05d.png", static_cast<int>(c.frames - 1));
	std::unique_ptr<BBitmap> expected = saverhost::ReadPng(dir / (std::string("frames/") + last));
	ASSERT_NE(expected, nullptr);

	PageShot shot;
	ASSERT_TRUE(ShootPage(dir, query, {}, &shot, c.browser));
	// The canvas alone, at the top-left, at its size, and the title done.
	EXPECT_NE(shot.report.find("\"title\":\"done " + std::to_string(c.frames) + "\""),
		std::string::npos) << shot.report;
	EXPECT_NE(shot.report.find("\"left\":0,\"top\":0,\"width\":" + std::to_string(c.width)
		+ ",\"height\":" + std::to_string(c.height) + ",\"cssWidth\":" + std::to_string(c.width)
		+ ",\"cssHeight\":" + std::to_string(c.height) + ",\"others\":[],\"errors\":[]"),
		std::string::npos) << shot.report;
	EXPECT_NE(shot.report.find("\"view\":\"" + c.view + "\""), std::string::npos) << shot.report;
	// The saver's frames drawn straight into the view's pixels, one copy.
	EXPECT_NE(shot.report.find("\"drawsIntoView\":true"), std::string::npos) << shot.report;
	EXPECT_TRUE(SamePixels(*expected, shot.rgba));
}

// Odd sizes (one pixel, one row, rows whose bytes are not a multiple of 16),
// the defaults and each setting at its limits, the first frame alone (the
// snapshot as it was, the swell not begun), and enough frames to pass a
// swell.
INSTANTIATE_TEST_SUITE_P(Sizes, WebPage,
	::testing::Values(PageCase{"OnePixel", 1, 1, 5, {}},
		PageCase{"FirstFrame", 641, 359, 1, {}},
		PageCase{"ThreeByOne", 3, 1, 12, {{"amplitude", 2}, {"frequency", 30}, {"pause", 1}}},
		PageCase{"OddSize", 641, 359, 40, {}},
		PageCase{"Limits", 64, 48, 36, {{"amplitude", 30}, {"frequency", 1}, {"pause", 20}}},
		PageCase{"OutOfRange", 97, 31, 20, {{"amplitude", 99}, {"frequency", 0}, {"pause", 2}}},
		PageCase{"Wide", 1920, 8, 30, {{"amplitude", 7}, {"frequency", 13}, {"pause", 3}}}),
	[](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// The same contract with the frames drawn by WebGL2 from the module's memory
// (in Chromium: Firefox has no WebGL2 when headless here).
INSTANTIATE_TEST_SUITE_P(WebGL, WebPage,
	::testing::Values(PageCase{"OnePixel", 1, 1, 5, {}, kChromium, "webgl2"},
		PageCase{"OddSize", 641, 359, 40, {}, kChromium, "webgl2"},
		PageCase{"Limits", 64, 48, 36, {{"amplitude", 30}, {"frequency", 1}, {"pause", 20}}, kChromium, "webgl2"},
		PageCase{"Wide", 1920, 8, 30, {{"amplitude", 7}, {"frequency", 13}, {"pause", 3}}, kChromium, "webgl2"}),
	[](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// The same contract in Firefox: an odd size, the first frame, the limits, a
// wide row.
INSTANTIATE_TEST_SUITE_P(Firefox, WebPage,
	::testing::Values(PageCase{"OddSize", 641, 359, 40, {}, kFirefox},
		PageCase{"FirstFrame", 641, 359, 1, {}, kFirefox},
		PageCase{"Limits", 64, 48, 36, {{"amplitude", 30}, {"frequency", 1}, {"pause", 20}}, kFirefox},
		PageCase{"Wide", 1920, 8, 30, {{"amplitude", 7}, {"frequency", 13}, {"pause", 3}}, kFirefox}),
	[](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// A slider moved mid-run reaches the saver as the panel's message does: a
// new frequency in time for the very next frame; a new amplitude or pause
// starts the run again on the same screen (the saver stopped and started),
// since the saver reads them when it starts. The page then draws what the
// native kits draw with the panel's window thread delivering the same
// messages and the same stop and start.
TEST(WebPageSlider, AChangeMidRunTakesEffectAsThePanelsDoes)
{
	QK_NEED(MissingForThePage());
	const int32 width = 150, height = 90, before = 9, between = 4;
	for (int32 after : {1, 14}) {
		SCOPED_TRACE(std::to_string(after) + " frames after the restarts");
		qktest::ScratchFolder dir;
		qktest::MainScreenScope screen(qktest::HostScreen(width, height, B_RGB32));
		BMessage settings;
		settings.AddInt32("frequency", 11);
		BScreenSaver* saver = instantiate_screen_saver(&settings, 0);
		BBitmap expected(BRect(0, 0, width - 1, height - 1), B_RGB32);
		{
			BView view(expected.Bounds(), "run", B_FOLLOW_ALL, B_WILL_DRAW);
			kits::SetViewTarget(&view, &expected);
			ASSERT_EQ(saver->StartSaver(&view, false), B_OK);
			saverhost::ConfigPanel panel(saver, 400, 220);
			for (int32 frame = 0; frame < before; frame++)
				saver->Draw(&view, frame);
			panel.MoveControl("frequency", 3, "--set frequency");
			for (int32 frame = before; frame < before + between; frame++)
				saver->Draw(&view, frame);
			panel.MoveControl("amplitude", 5, "--set amplitude");
			saver->StopSaver();
			ASSERT_EQ(saver->StartSaver(&view, false), B_OK);
			for (int32 frame = 0; frame < between; frame++)
				saver->Draw(&view, frame);
			panel.MoveControl("pause", 2, "--set pause");
			saver->StopSaver();
			ASSERT_EQ(saver->StartSaver(&view, false), B_OK);
			for (int32 frame = 0; frame < after; frame++)
				saver->Draw(&view, frame);
			panel.Close();
			saver->StopSaver();
		}
		delete saver;

		PageShot shot;
		ASSERT_TRUE(ShootPage(dir,
			"screen=testcard&size=150x90&frames=" + std::to_string(before) + "&frequency=11&bare=1",
			{"frequency=3:" + std::to_string(between), "amplitude=5:" + std::to_string(between),
				"pause=2:" + std::to_string(after)},
			&shot));
		EXPECT_NE(shot.report.find("\"title\":\"done "
			+ std::to_string(before + 2 * between + after) + "\""), std::string::npos) << shot.report;
		// Started again, the saver still draws straight into the view.
		EXPECT_NE(shot.report.find("\"drawsIntoView\":true"), std::string::npos) << shot.report;
		EXPECT_TRUE(SamePixels(expected, shot.rgba));
	}
}

// The native panel's sliders as ["name","label",min,max],... , as the page
// must offer them.
std::string NativeSliders()
{
	std::string sliders;
	BMessage settings;
	BScreenSaver* saver = instantiate_screen_saver(&settings, 0);
	{
		saverhost::ConfigPanel panel(saver, 400, 220);
		panel.Window()->Lock();
		std::vector<BView*> views = {panel.HostView()};
		while (!views.empty()) {
			BView* view = views.front();
			views.erase(views.begin());
			for (int32 i = 0; i < view->CountChildren(); i++)
				views.push_back(view->ChildAt(i));
			if (BSlider* slider = dynamic_cast<BSlider*>(view)) {
				int32 low, high;
				slider->GetLimits(&low, &high);
				sliders += std::string(sliders.empty() ? "" : ",") + "[\"" + slider->Name() + "\",\""
					+ slider->Label() + "\"," + std::to_string(low) + "," + std::to_string(high) + "]";
			}
		}
		panel.Window()->Unlock();
	}
	delete saver;
	return sliders;
}

class WebPageInUse : public ::testing::TestWithParam<std::string> {};

// The page as a person uses it: the panel in its final layout (the native
// panel's sliders) before the module has come, at once on the window, paced
// by the tick, a picture refused then picked (the error said, announced,
// then cleared), a snapshot taken after the share dialog has gone, the
// amplitude by keyboard (the run started again, the focus kept), settings
// kept over a reload, the credits by keyboard, the panel hidden to one
// button, full screen ended by a key, a click and the pointer, a sheet with
// 44-pixel targets on a phone, device pixels on a dense display, and no
// violation of the accessibility audit's rules in any of these states; in
// Chromium also the light look, and the wave still until Play for a visitor
// who asks for less motion.
TEST_P(WebPageInUse, ThePageAsAPersonUsesIt)
{
	const std::string browser = GetParam();
	QK_NEED(MissingForThePage(browser));
	qktest::ScratchFolder dir;
	BBitmap solid(BRect(0, 0, 63, 47), B_RGB32);
	for (int32 y = 0; y < 48; y++) {
		for (int32 x = 0; x < 64; x++)
			kits::SetPixelAt(solid, x, y, rgb_color{200, 40, 90, 255});
	}
	saverhost::WritePng(solid, dir / "solid.png");
	const std::string sliders = NativeSliders();
	ASSERT_FALSE(sliders.empty());

	qktest::ProcessResult result = qktest::RunProgram(QK_NODE,
		{kWeb + "/tools/interact.mjs", "--dist", kDist, "--picture", dir / "solid.png",
			"--browser", browser},
		dir.Path());
	ASSERT_EQ(result.status, 0) << result.err << result.out;
	const std::string& seen = result.out;
	EXPECT_NE(seen.find("\"errors\":[]"), std::string::npos) << seen;
	EXPECT_NE(seen.find("\"firstPaint\":{\"loading\":true,\"state\":\"Loading\",\"disabled\":true,"
		"\"loaded\":false,\"fillsMatch\":true,\"sameLayout\":true,\"sliders\":[" + sliders + "]}"),
		std::string::npos) << seen;
	EXPECT_NE(seen.find("\"canvas\":[320,200,320,200]"), std::string::npos) << seen;
	int frames = 0, allowed = 0;
	const size_t pacing = seen.find("\"pacing\":");
	ASSERT_NE(pacing, std::string::npos) << seen;
	ASSERT_EQ(std::sscanf(seen.c_str() + pacing, "\"pacing\":{\"frames\":%d,\"allowed\":%d", &frames,
		&allowed), 2) << seen;
	EXPECT_LE(frames, allowed);  // never ahead of the tick
	EXPECT_GE(frames, 10);       // and running
	EXPECT_NE(seen.find("\"refused\":{\"said\":\"a picture of 320x200 needs N MB, more than the "
		"page's memory has left (N MB)\",\"error\":\"error\",\"live\":\"polite\","
		"\"pictureShown\":false,\"running\":true}"), std::string::npos) << seen;
	EXPECT_NE(seen.find("\"picture\":{\"size\":[320,200],\"otherPixels\":0,\"said\":\"\","
		"\"pressed\":\"pick\"}"), std::string::npos) << seen;
	// Nothing of the share dialog, nor of the page itself, in the snapshot;
	// the page back after it; a cancelled share in the visitor's words.
	EXPECT_NE(seen.find("\"snapshot\":{\"dialogPixels\":0,\"pagePixels\":0,\"said\":\"\",\"panelBack\":true,"
		"\"cancelled\":\"The screen was not shared, so no snapshot was taken. Press Screen again and choose a "
		"screen to share.\"}"), std::string::npos) << seen;
	EXPECT_NE(seen.find("\"resizing\":true"), std::string::npos) << seen;
	EXPECT_NE(seen.find("\"amplitude\":{\"value\":22,\"text\":\"22 pixels\",\"name\":\"Amplitude:\","
		"\"shown\":\"22 px\",\"saved\":22,\"restarted\":true,\"focused\":true,\"focusedAfterResize\":true}"),
		std::string::npos) << seen;
	EXPECT_NE(seen.find("\"moved\":{\"slider\":30,\"saved\":30},"
		"\"reloaded\":{\"slider\":30,\"saved\":30,\"amplitude\":22}"), std::string::npos) << seen;
	EXPECT_NE(seen.find("\"credits\":{\"focus\":\"close-credits\",\"size\":[400,"), std::string::npos)
		<< seen;
	EXPECT_NE(seen.find("\"text\":\"QK Quaver v1.0. by the QK Quaver developers. quaver@example.org. "
		"https://example.org/quaver\",\"afterEscape\":\"show-credits\",\"afterClose\":\"show-credits\"}"),
		std::string::npos) << seen;
	EXPECT_NE(seen.find("\"hidden\":{\"panel\":0,\"button\":[36,36],\"name\":\"Show the controls\","
		"\"focus\":\"show-panel\",\"back\":{\"panel\":1,\"focus\":\"hide-panel\"}}"),
		std::string::npos) << seen;
	EXPECT_NE(seen.find("\"endedByKey\":true,\"focusAfterFullScreen\":\"fullscreen\",\"endedByClick\":true,"
		"\"endedByPointer\":true,"), std::string::npos) << seen;
	// The shortcuts, listed in the credits dialog; the panel and the
	// pointer faded when idle, back on a move, kept while a control has the
	// keyboard's focus.
	EXPECT_NE(seen.find("\"shortcuts\":{\"hidden\":true,\"shown\":true,\"paused\":true,\"playing\":true,"
		"\"listed\":\"Space F R H ?\"},\"idle\":{\"faded\":true,\"cursor\":\"none\",\"back\":true,"
		"\"whileFocused\":false}"), std::string::npos) << seen;
	// A drag of the pause: its value and unit at once, the wave running
	// through it (it used to stay at its first frames), a restart once it
	// rests; the slider named apart from the Pause button.
	int during = 0;
	const size_t drag = seen.find("\"drag\":{\"during\":");
	ASSERT_NE(drag, std::string::npos) << seen;
	ASSERT_EQ(std::sscanf(seen.c_str() + drag, "\"drag\":{\"during\":%d", &during), 1) << seen;
	EXPECT_GE(during, 30) << seen;
	EXPECT_NE(seen.find(",\"shown\":\"3 frames\",\"name\":\"Pause between swells\",\"restarted\":true,"
		"\"saved\":3,\"playName\":\"Pause\"}", drag), std::string::npos) << seen;
	// Settings from a link, a link of them copied, a bad value said.
	EXPECT_NE(seen.find("\"link\":{\"saved\":[5,20,2],\"fit\":\"true\","
		"\"copied\":\"?amplitude=5&frequency=20&pause=2&picture=fit\","
		"\"said\":\"Link copied: it opens the page with these settings.\","
		"\"refused\":{\"said\":\"The link's amplitude=x is not a whole number, so your own setting is used.\","
		"\"amplitude\":5}}"), std::string::npos) << seen;
	// A 4:3 picture fitted into a 640x240 window: its aspect kept, black
	// beside it, and the wave moves pixels only within their rows.
	EXPECT_NE(seen.find("\"fitted\":{\"black\":76800,\"picture\":76800,\"all\":153600}"), std::string::npos)
		<< seen;
	// The non-text parts at 3:1 at least against the panel over the
	// canvas's darkest and its lightest pixels.
	for (const char* look : {"dark", "light"}) {
		if (browser == kFirefox && std::string(look) == "light")
			continue;
		double least = 0;
		const size_t at = seen.find(std::string("\"") + look + "\":", seen.find("\"contrast\":"));
		ASSERT_NE(at, std::string::npos) << look << ": " << seen;
		ASSERT_EQ(std::sscanf(seen.c_str() + at + std::strlen(look) + 3, "%lf", &least), 1) << seen;
		EXPECT_GE(least, 3.0) << look << ": " << seen;
	}
	// Phones: the sheet one row with its handle, opened within 35% of the
	// height and scrolling with a cue (a phone on its side only in
	// Chromium, which can make a touch screen).
	EXPECT_NE(seen.find("\"390x844\":{\"closed\":[61,\"false\"],\"open\":[true,\"true\",true]}"),
		std::string::npos) << seen;
	EXPECT_NE(seen.find("\"320x480\":{\"closed\":[61,\"false\"],\"open\":[true,\"true\",true]}"),
		std::string::npos) << seen;
	if (browser == kChromium) {
		EXPECT_NE(seen.find("\"844x390\":{\"closed\":[61,\"false\"],\"open\":[true,\"true\",true]}"),
			std::string::npos) << seen;
	}
	EXPECT_NE(seen.find("\"narrow\":{\"panel\":[0,360,740],\"width\":360,\"smallestTarget\":44},"
		"\"wide\":{\"panel\":[3512,3824,"), std::string::npos) << seen;
	EXPECT_NE(seen.find("\"dense\":[640,400,320,200]"), std::string::npos) << seen;
	const std::string audits = browser == kFirefox
		? "\"audits\":{\"running\":[],\"credits\":[],\"narrow\":[]}"
		: "\"audits\":{\"running\":[],\"credits\":[],\"narrow\":[],\"light\":[]}";
	EXPECT_NE(seen.find(audits), std::string::npos) << seen;
	if (browser == kChromium) {
		EXPECT_NE(seen.find("\"reducedMotion\":{\"frames\":1,\"playing\":false,\"button\":\"Play\","
			"\"afterPlay\":true}"), std::string::npos) << seen;
	}
}

INSTANTIATE_TEST_SUITE_P(Browsers, WebPageInUse, ::testing::Values(kChromium, kFirefox),
	[](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// What ffprobe reads of a clip: "codec frames duration", or empty.
std::string ProbeClip(const qktest::ScratchFolder& dir, const std::string& file)
{
	qktest::ProcessResult probe = qktest::RunProgram("/usr/bin/ffprobe",
		{"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
			"stream=codec_name,nb_read_frames:format=duration", "-of", "default=noprint_wrappers=1:nokey=1",
			file},
		dir.Path());
	if (probe.status != 0)
		return "ffprobe failed: " + probe.err;
	std::string out = probe.out;
	std::replace(out.begin(), out.end(), '\n', ' ');
	return out;
}

// Where a file's first bytes of each kind are: the index and the data of an
// MP4, the length and the cues of a WebM.
size_t Find(const std::string& bytes, const std::string& what)
{
	return bytes.find(what);
}

class WebPageRecord : public ::testing::TestWithParam<std::string> {};

// The Record button in each format the browser offers: the clip is made
// frame by frame, every frame at its tick's time, so 8 s are 800 frames
// however busy the machine; while it is made the button shows how much is
// made and offers to stop; the file is downloaded, MP4 with its index
// before its data and WebM with its length and cues, and a <video> element
// plays it at its length and seeks to its middle, in the canvas's colours.
// A clip stopped early is kept, shorter.
TEST_P(WebPageRecord, AClipHasEveryFrameAtItsTimeAndSeeks)
{
	const std::string browser = GetParam();
	QK_NEED(MissingForThePage(browser));
	QK_NEED(std::filesystem::exists("/usr/bin/ffprobe") ? "" : "ffprobe is not installed (bash scripts/setup bench)");
	qktest::ScratchFolder dir;
	std::filesystem::create_directories(dir / "downloads");
	qktest::ProcessResult result = qktest::RunProgram(QK_NODE,
		{kWeb + "/tools/record.mjs", "--dist", kDist, "--seconds", "8", "--out", dir / "downloads",
			"--browser", browser},
		dir.Path());
	ASSERT_EQ(result.status, 0) << result.err << result.out;
	const std::string& seen = result.out;
	EXPECT_NE(seen.find("\"errors\":[]"), std::string::npos) << seen;
	EXPECT_NE(seen.find("\"formats\":[\"MP4\",\"WebM\"]"), std::string::npos) << seen;
	EXPECT_NE(seen.find("\"before\":{\"recording\":false,\"pressed\":null,\"label\":\"Record\",\"state\":\"Running\","
		"\"progress\":null,\"sliderDisabled\":false,\"note\":\"\""), std::string::npos) << seen;
	for (const std::string format : {"MP4", "WebM"}) {
		SCOPED_TRACE(format);
		const size_t at = seen.find("{\"format\":\"" + format + "\"");
		ASSERT_NE(at, std::string::npos) << seen;
		const std::string clip = seen.substr(at, seen.find("{\"format\":", at + 1) - at);
		EXPECT_NE(clip.find("\"during\":{\"recording\":true,\"pressed\":\"true\",\"label\":\"Stop ("),
			std::string::npos) << clip;
		EXPECT_NE(clip.find(" of 8 s)\",\"state\":\"Recording\""), std::string::npos) << clip;
		EXPECT_NE(clip.find("\"sliderDisabled\":true"), std::string::npos) << clip;
		const std::string extension = format == "MP4" ? "mp4" : "webm";
		EXPECT_NE(clip.find("\"name\":\"QK_Quaver." + extension + "\""), std::string::npos) << clip;
		EXPECT_NE(clip.find("\"played\":{\"duration\":8,\"seekable\":8,\"at\":4,\"recorded\":8,\"size\":[320,200]"),
			std::string::npos) << clip;
		int colours = 0;
		ASSERT_EQ(std::sscanf(clip.c_str() + clip.find("\"colours\":"), "\"colours\":%d", &colours), 1) << clip;
		EXPECT_GE(colours, 8) << "the frame after the seek is not the wave: " << clip;
		// Its colours are the canvas's, not with red and blue swapped (off by
		// 14 to 17 then; the codecs' loss is 1 to 3).
		double off = 0, swapped = 0;
		ASSERT_EQ(std::sscanf(clip.c_str() + clip.find("\"colourOff\":"), "\"colourOff\":%lf,\"swappedOff\":%lf",
			&off, &swapped), 2) << clip;
		EXPECT_LE(off, 6.0) << "the clip's colours are not the canvas's: " << clip;
		EXPECT_GE(swapped, 10.0) << "the test card no longer tells red from blue: " << clip;
		EXPECT_NE(clip.find("\"after\":{\"recording\":false,\"pressed\":\"false\",\"label\":\"Record\","
			"\"state\":\"Running\",\"progress\":null,\"sliderDisabled\":false"), std::string::npos) << clip;
		EXPECT_NE(clip.find("\"said\":\"Made a clip of 8.0 seconds.\",\"link\":true}"), std::string::npos) << clip;

		const std::string file = dir / ("downloads/" + format + "." + extension);
		const std::string codec = format == "MP4" ? "h264" : browser == kFirefox ? "vp" : "vp9";
		const std::string probed = ProbeClip(dir, file);
		EXPECT_EQ(probed.rfind(codec, 0), 0u) << probed;
		EXPECT_NE(probed.find(" 800 8.000000"), std::string::npos) << probed;
		const std::string bytes = qktest::ReadAll(file);
		if (format == "MP4") {
			EXPECT_LT(Find(bytes, "moov"), Find(bytes, "mdat"));
		} else {
			// The segment's Info holds the Duration (0x4489) and Cues
			// (0x1c53bb6b) come before the clusters.
			EXPECT_NE(Find(bytes, "\x44\x89"), std::string::npos);
			EXPECT_LT(Find(bytes, "\x1c\x53\xbb\x6b"), Find(bytes, "\x1f\x43\xb6\x75"));
		}
	}
	// Stopped 1.5 s into a minute: what was made is kept and plays.
	const size_t stopped = seen.find("\"stopped\":");
	ASSERT_NE(stopped, std::string::npos) << seen;
	double length = 0;
	ASSERT_EQ(std::sscanf(seen.c_str() + seen.find("\"recorded\":", stopped), "\"recorded\":%lf", &length), 1);
	EXPECT_GT(length, 0.0) << seen;
	EXPECT_LT(length, 60.0) << seen;
	const std::string probed = ProbeClip(dir, dir / "downloads/stopped.mp4");
	EXPECT_NE(probed.find(" " + std::to_string(static_cast<int>(std::lround(length * 100))) + " "),
		std::string::npos) << probed << " for " << length << " s";
}

// Where the browser has no WebCodecs, its own recorder takes the canvas in
// real time, said on the page, and the file is written again with its
// length, so that it still seeks.
TEST_P(WebPageRecord, WithoutWebCodecsTheRecorderOfTheCanvasGivesASeekableClip)
{
	const std::string browser = GetParam();
	QK_NEED(MissingForThePage(browser));
	qktest::ScratchFolder dir;
	std::filesystem::create_directories(dir / "downloads");
	qktest::ProcessResult result = qktest::RunProgram(QK_NODE,
		{kWeb + "/tools/record.mjs", "--dist", kDist, "--seconds", "2", "--out", dir / "downloads",
			"--browser", browser, "--fallback"},
		dir.Path());
	ASSERT_EQ(result.status, 0) << result.err << result.out;
	const std::string& seen = result.out;
	EXPECT_NE(seen.find("\"errors\":[]"), std::string::npos) << seen;
	EXPECT_NE(seen.find("\"note\":\"This browser records clips in real time: a busy machine may drop frames.\""),
		std::string::npos) << seen;
	const size_t at = seen.find("{\"format\":\"WebM\"");
	ASSERT_NE(at, std::string::npos) << seen;
	double duration = 0, seekable = 0, where = 0;
	const size_t played = seen.find("\"played\":", at);
	ASSERT_EQ(std::sscanf(seen.c_str() + played, "\"played\":{\"duration\":%lf,\"seekable\":%lf,\"at\":%lf",
		&duration, &seekable, &where), 3) << seen;
	EXPECT_NEAR(duration, 2.0, 0.5) << seen;
	EXPECT_NEAR(seekable, duration, 0.05) << seen;
	EXPECT_NEAR(where, duration / 2, 0.05) << seen;
	const std::string probed = ProbeClip(dir, dir / "downloads/WebM.webm");
	double probedLength = 0;
	int frames = 0;
	char codec[16] = "";
	ASSERT_EQ(std::sscanf(probed.c_str(), "%15s %d %lf", codec, &frames, &probedLength), 3) << probed;
	EXPECT_NEAR(probedLength, duration, 0.05) << probed;
}

INSTANTIATE_TEST_SUITE_P(Browsers, WebPageRecord, ::testing::Values(kChromium, kFirefox),
	[](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

class WebPageOffline : public ::testing::TestWithParam<std::string> {};

// The offline copy, on a copy of the page updated as new builds would be
// (its files a day old, so that the browser's own cache would keep them):
// each load shows one build's files, never two; a new build is taken at the
// start after it is installed whole, said meanwhile; an error status, a
// server that never answers and no server at all give the copy at once; a
// build missing its module, or whose files never come, is not installed and
// leaves nothing in a cache; a first visit without the module says so in a
// sentence, not in the toolchain's words.
TEST_P(WebPageOffline, NeverMixesBuildsAndAnyFailedAnswerGivesTheCopy)
{
	const std::string browser = GetParam();
	QK_NEED(MissingForThePage(browser));
	const std::string worker = kDist + "/../web/offline-bundled.js";
	QK_NEED(std::filesystem::exists(worker) ? "" : worker + " is not built (bash scripts/web --no-serve)");
	qktest::ScratchFolder dir;
	qktest::ProcessResult result = qktest::RunProgram(QK_NODE,
		{kWeb + "/tools/offline.mjs", "--dist", kDist, "--worker", worker, "--work", dir.Path(), "--browser",
			browser},
		dir.Path());
	ASSERT_EQ(result.status, 0) << result.err << result.out;
	const std::string& seen = result.out;
	const std::string one = "\"build\":[\"one\",\"one\",\"one\"],\"caches\":1";
	const std::string two = "\"build\":[\"two\",\"two\",\"two\"],\"caches\":1";
	EXPECT_NE(seen.find("\"errors\":[],\"first\":{" + one + ",\"said\":\"\"}"), std::string::npos) << seen;
	// The load after the deploy: the old build whole (or, where the new one
	// was installed as it started, already the new one), then the new one.
	const size_t updated = seen.find("\"updated\":{");
	ASSERT_NE(updated, std::string::npos) << seen;
	const size_t build = seen.find("\"build\":", updated);
	EXPECT_TRUE(seen.compare(build - 1, one.size() + 1, "," + one) == 0
		|| seen.compare(build - 1, two.size() + 1, "," + two) == 0) << seen;
	EXPECT_TRUE(seen.find("\"then\":\"A new version of the page is ready: it shows when you reload the page.\"},"
		"\"taken\":{" + two + ",\"said\":\"\"}", updated) != std::string::npos
		|| seen.find("\"then\":\"taken\"},\"taken\":{" + two + ",\"said\":\"\"}", updated) != std::string::npos)
		<< seen;
	for (const char* step : {"errorStatus", "stalled", "noServer", "missing", "flaky"}) {
		SCOPED_TRACE(step);
		const size_t at = seen.find(std::string("\"") + step + "\":{\"ms\":");
		ASSERT_NE(at, std::string::npos) << seen;
		int ms = 0;
		ASSERT_EQ(std::sscanf(seen.c_str() + at + std::strlen(step) + 3, "{\"ms\":%d", &ms), 1) << seen;
		// From the copy, without waiting for the network.
		EXPECT_LT(ms, 3000) << seen;
		// One build, the one taken (a new one may be installing beside it).
		EXPECT_EQ(seen.find("\"build\":[\"two\",\"two\",\"two\"]", at), seen.find(",\"build\"", at) + 1) << seen;
	}
	EXPECT_NE(seen.find("\"installed\":false,\"after\":{" + two + ",\"said\":\"\"}},\"flaky\""), std::string::npos)
		<< seen;
	EXPECT_NE(seen.find("\"installed\":false,\"gaveUpMs\":"), std::string::npos) << seen;
	EXPECT_NE(seen.find("\"after\":{" + two + ",\"said\":\"\"}},\"firstVisitBroken\""), std::string::npos) << seen;
	EXPECT_NE(seen.find("\"firstVisitBroken\":{\"said\":\"The saver could not be loaded. Reload the page; if it "
		"still does not load, the site may be in the middle of an update: try again in a few minutes.\","
		"\"state\":\"Not loaded\",\"page\":false}"), std::string::npos) << seen;
}

INSTANTIATE_TEST_SUITE_P(Browsers, WebPageOffline, ::testing::Values(kChromium, kFirefox),
	[](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

class WebPagePictures : public ::testing::TestWithParam<std::string> {};

// Pictures are decoded off the page's thread: a 16384x16384 PNG leaves the
// page answering (no task of its thread over 50 ms), the page says it is
// reading meanwhile, and the picture then shows; a PNG and a JPEG cut short
// are refused, naming the file, where a browser would show what it got.
TEST_P(WebPagePictures, AreReadOffThePagesThreadAndRefusedByNameWhenNotWhole)
{
	const std::string browser = GetParam();
	const std::string missing = MissingForThePage(browser);
	ASSERT_TRUE(missing.empty()) << missing;
	qktest::ScratchFolder dir;
	qktest::ProcessResult result = qktest::RunProgram(QK_NODE,
		{kWeb + "/tools/pictures.mjs", "--dist", kDist, "--work", dir.Path(), "--browser", browser}, dir.Path());
	ASSERT_EQ(result.status, 0) << result.err << result.out;
	const std::string& seen = result.out;
	EXPECT_NE(seen.find("\"errors\":[]"), std::string::npos) << seen;
	int longest = 0;
	ASSERT_EQ(std::sscanf(seen.c_str() + seen.find("\"huge\":"), "\"huge\":{\"longestMs\":%d", &longest), 1) << seen;
	EXPECT_LT(longest, 50) << seen;
	EXPECT_NE(seen.find("\"readingShown\":true,\"said\":\"\",\"shown\":true,\"centre\":[90,90,90]}"),
		std::string::npos) << seen;
	for (const char* name : {"cut.png", "cut.jpg"}) {
		EXPECT_NE(seen.find(std::string("\"said\":\"") + name + " cannot be read whole: it may be cut short or "
			"damaged. Choose another picture.\",\"shown\":false"), std::string::npos) << name << ": " << seen;
	}
}

INSTANTIATE_TEST_SUITE_P(Browsers, WebPagePictures, ::testing::Values(kChromium, kFirefox),
	[](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// A first visit at 1.6 Mbit/s with 150 ms of latency (Chromium's network
// throttling; Firefox's remote protocol has none): every file the first
// frame needs is asked for at once and comes compressed, so that the first
// frame shows within a second and its bytes stay within 110 KB (the median
// of five visits, each in a new browser).
TEST(WebPageFirstVisit, OverASlowNetworkTheFirstFrameComesWithinASecond)
{
	QK_NEED(MissingForThePage());
	qktest::ScratchFolder dir;
	qktest::ProcessResult result = qktest::RunProgram(QK_NODE,
		{kWeb + "/tools/firstvisit.mjs", "--dist", kDist, "--kbit", "1600", "--latency", "150", "--runs", "5"},
		dir.Path());
	ASSERT_EQ(result.status, 0) << result.err << result.out;
	int ms = 0, bytes = 0;
	ASSERT_EQ(std::sscanf(result.out.c_str(), "{\"firstFrameMs\":%d,\"bytes\":%d", &ms, &bytes), 2) << result.out;
	EXPECT_LE(ms, 1000) << result.out;
	EXPECT_LE(bytes, 110000) << result.out;
	for (const char* file : {"index.html", "style.css", "page.js", "quaver.js", "quaver.wasm"}) {
		EXPECT_NE(result.out.find(std::string("{\"file\":\"") + file + "\",\"bytes\":"), std::string::npos)
			<< file << ": " << result.out;
	}
	EXPECT_EQ(result.out.find("\"encoding\":null"), std::string::npos) << result.out;
}

// A test URL the page cannot follow stops it with the reason in the title,
// and nothing is drawn. What saverhost refuses of the same options the page
// refuses in saverhost's own words.
TEST(WebPageContract, BadQueriesSayWhatIsWrong)
{
	QK_NEED(MissingForThePage());
	struct Case {
		const char* query;
		std::vector<std::string> saverhost;  // the same values, as saverhost takes them
		const char* reason;                  // the page's own, where saverhost has none
	};
	const std::string nines(30, '9');
	const Case cases[] = {
		{"size=0x5&frames=3", {"--size", "0x5", "--frames", "3"}, nullptr},
		{"size=16385x1&frames=3", {"--size", "16385x1", "--frames", "3"}, nullptr},
		{"size=12&frames=3", {"--size", "12", "--frames", "3"}, nullptr},
		{"size=99999999999x5&frames=3", {"--size", "99999999999x5", "--frames", "3"}, nullptr},
		{"size=4x4&frames=-1", {"--size", "4x4", "--frames", "-1"}, nullptr},
		{"size=4x4&frames=0", {"--size", "4x4", "--frames", "0"}, nullptr},
		{"size=4x4&frames=1.5", {"--size", "4x4", "--frames", "1.5"}, nullptr},
		// Past int32: once only the digits were looked at, and the tab froze.
		{"size=4x4&frames=2147483648", {"--size", "4x4", "--frames", "2147483648"}, nullptr},
		{nullptr, {"--size", "4x4", "--frames", nines}, nullptr},
		{"size=4x4&frames=3&amplitude=x", {"--size", "4x4", "--frames", "3", "--amplitude", "x"},
			nullptr},
		{"size=4x4&frames=3&pause=99999999999",
			{"--size", "4x4", "--frames", "3", "--pause", "99999999999"}, nullptr},
		{"screen=x11&size=4x4&frames=3", {}, "the page draws on screen=testcard only"},
		// Within each side but too many pixels in all: refused before the
		// module tries (and aborts) to allocate it, as saverhost refuses it.
		{"size=16384x16384&frames=3", {"--size", "16384x16384", "--frames", "3"}, nullptr},
		{"size=16384x4097&frames=3", {"--size", "16384x4097", "--frames", "3"}, nullptr},
	};
	qktest::ScratchFolder dir;
	std::vector<std::string> args = {kWeb + "/tools/drive.mjs", "--dist", kDist, "--titles"};
	std::vector<std::string> reasons;
	for (const Case& c : cases) {
		std::string query = c.query ? c.query : "size=4x4&frames=" + nines;
		if (query.rfind("screen=", 0) != 0)
			query = "screen=testcard&" + query;
		args.insert(args.end(), {"--query", query + "&bare=1"});
		std::string reason = c.reason ? c.reason : "";
		if (!c.saverhost.empty()) {
			std::vector<std::string> run = {"run", QK_ADDON_PATH, "--screen", "testcard", "--out",
				"none", "--settings", dir / "none.settings"};
			run.insert(run.end(), c.saverhost.begin(), c.saverhost.end());
			qktest::ProcessResult refused = qktest::RunSaverhost(run, dir.Path());
			ASSERT_EQ(refused.status, 2) << query << ": " << refused.err;
			ASSERT_TRUE(qktest::IsOneSaverhostLine(refused.err));
			reason = refused.err.substr(std::strlen("saverhost: "));
			reason.pop_back();
		}
		reasons.push_back(reason);
	}
	qktest::ProcessResult result = qktest::RunProgram(QK_NODE, args, dir.Path());
	ASSERT_EQ(result.status, 0) << result.err;
	// {"titles":["...","..."]}: no title has a double quote in it.
	std::vector<std::string> titles;
	const std::string prefix = "{\"titles\":[\"";
	ASSERT_EQ(result.out.rfind(prefix, 0), 0u) << result.out;
	const std::string list = result.out.substr(prefix.size(), result.out.find("\"],") - prefix.size());
	for (size_t from = 0;;) {
		const size_t comma = list.find("\",\"", from);
		titles.push_back(list.substr(from, comma == std::string::npos ? comma : comma - from));
		if (comma == std::string::npos)
			break;
		from = comma + 3;
	}
	ASSERT_EQ(titles.size(), reasons.size()) << result.out;
	for (size_t i = 0; i < reasons.size(); i++) {
		SCOPED_TRACE(args[5 + 2 * i]);
		EXPECT_EQ(titles[i].rfind("error: " + reasons[i], 0), 0u) << titles[i];
	}
	// Each refusal on the page as well, not only in the tab's title.
	std::string shown = "\"shownOnPage\":[true";
	for (size_t i = 1; i < reasons.size(); i++)
		shown += ",true";
	EXPECT_NE(result.out.find(shown + "]}"), std::string::npos) << result.out;
}

// A count of frames saverhost takes but that lasts for hours is drawn in
// slices: the tab still answers at once.
TEST(WebPageContract, AHugeCountOfFramesLeavesThePageAnswering)
{
	QK_NEED(MissingForThePage());
	qktest::ScratchFolder dir;
	qktest::ProcessResult result = qktest::RunProgram(QK_NODE,
		{kWeb + "/tools/drive.mjs", "--dist", kDist, "--query",
			"screen=testcard&size=64x48&frames=2147483647&bare=1", "--responsive", "1000"},
		dir.Path());
	ASSERT_EQ(result.status, 0) << result.err;
	int answered = -1;
	const size_t at = result.out.find("\"answeredMs\":");
	ASSERT_NE(at, std::string::npos) << result.out;
	ASSERT_EQ(std::sscanf(result.out.c_str() + at, "\"answeredMs\":%d", &answered), 1);
	EXPECT_LT(answered, 1000) << result.out;
	EXPECT_EQ(result.out.find("done"), std::string::npos) << result.out;
}
