// The page in a real browser: the add-on and the kits built to WebAssembly,
// loaded by headless Chromium from a plain loopback server. Its canvas after
// N frames must be, pixel for pixel, saverhost's last frame of the same run.
// What the page needs (web/dist, node, the driver's packages, Chromium) is
// checked first, and its absence fails the test.

#include "QK_Quaver.h"
#include "SaverFixture.h"
#include "SaverhostFrames.h"
#include "Settings.h"
#include "core/ConfigPanel.h"
#include "io/PngFile.h"
#include "image_test_support.h"

#include <Slider.h>
#include <host/MainScreen.h>
#include <host/Pixels.h>
#include <host/ViewTarget.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kWeb = std::string(QK_SOURCE_DIR) + "/web";
const char kChromium[] = "/usr/bin/chromium";

// Why the page cannot be tried here, or empty.
std::string MissingForThePage()
{
	namespace fs = std::filesystem;
	for (const char* file : {"index.html", "page.js", "quaver.js", "quaver.wasm"}) {
		if (!fs::exists(kWeb + "/dist/" + file))
			return std::string("web/dist/") + file + " is not built (bash scripts/web --no-serve)";
	}
	if (std::string(QK_NODE).empty() || !fs::exists(QK_NODE))
		return "node is not installed (scripts/setup)";
	if (!fs::exists(kWeb + "/node_modules/puppeteer-core"))
		return "the driver's packages are not installed (npm ci in web/, or scripts/setup)";
	if (!fs::exists(kChromium))
		return std::string(kChromium) + " is not installed (scripts/setup)";
	return "";
}

struct PageShot {
	std::string report;  // the driver's JSON line
	std::vector<uint8> rgba;
};

// The canvas after the page drew what the query asks, then each step
// ("NAME=VALUE:FRAMES": the slider moved, that many frames more).
bool ShootPage(const qktest::ScratchFolder& dir, const std::string& query,
	const std::vector<std::string>& steps, PageShot* shot)
{
	const std::string out = dir / "canvas.rgba";
	std::vector<std::string> args = {kWeb + "/tools/drive.mjs", "--dist", kWeb + "/dist",
		"--query", query, "--out", out};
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
};

void PrintTo(const PageCase& c, std::ostream* os)
{
	*os << c.name;
}

class WebPage : public ::testing::TestWithParam<PageCase> {};

}  // namespace

TEST_P(WebPage, LastFrameIsSaverhostsLastFrame)
{
	const std::string missing = MissingForThePage();
	ASSERT_TRUE(missing.empty()) << missing;
	const PageCase& c = GetParam();
	qktest::ScratchFolder dir;
	const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
	std::vector<std::string> args = {"run", QK_ADDON_PATH, "--screen", "testcard", "--size", size,
		"--frames", std::to_string(c.frames), "--settings", dir / "none.settings", "--out",
		dir / "frames/"};
	std::string query = "screen=testcard&size=" + size + "&frames=" + std::to_string(c.frames)
		+ "&bare=1";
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
	ASSERT_TRUE(ShootPage(dir, query, {}, &shot));
	// The canvas alone, at the top-left, at its size, and the title done.
	EXPECT_NE(shot.report.find("\"title\":\"done " + std::to_string(c.frames) + "\""),
		std::string::npos) << shot.report;
	EXPECT_NE(shot.report.find("\"left\":0,\"top\":0,\"width\":" + std::to_string(c.width)
		+ ",\"height\":" + std::to_string(c.height) + ",\"cssWidth\":" + std::to_string(c.width)
		+ ",\"cssHeight\":" + std::to_string(c.height) + ",\"others\":[],\"errors\":[]"),
		std::string::npos) << shot.report;
	EXPECT_TRUE(SamePixels(*expected, shot.rgba));
}

// Odd sizes (one pixel, one row, rows whose bytes are not a multiple of 16),
// the defaults and each setting at its limits, and enough frames to pass a
// swell.
INSTANTIATE_TEST_SUITE_P(Sizes, WebPage,
	::testing::Values(PageCase{"OnePixel", 1, 1, 5, {}},
		PageCase{"ThreeByOne", 3, 1, 12, {{"amplitude", 2}, {"frequency", 30}, {"pause", 1}}},
		PageCase{"OddSize", 641, 359, 40, {}},
		PageCase{"Limits", 64, 48, 36, {{"amplitude", 30}, {"frequency", 1}, {"pause", 20}}},
		PageCase{"OutOfRange", 97, 31, 20, {{"amplitude", 99}, {"frequency", 0}, {"pause", 2}}},
		PageCase{"Wide", 1920, 8, 30, {{"amplitude", 7}, {"frequency", 13}, {"pause", 3}}}),
	[](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// A slider moved mid-run reaches the saver as the panel's message does, in
// time for the very next frame: the page then draws what the native kits
// draw with the panel's window thread delivering the same messages.
TEST(WebPageSlider, AChangeMidRunTakesEffectAsThePanelsDoes)
{
	const std::string missing = MissingForThePage();
	ASSERT_TRUE(missing.empty()) << missing;
	const int32 width = 150, height = 90, before = 9;
	for (int32 after : {1, 14}) {
		SCOPED_TRACE(std::to_string(after) + " frames after the change");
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
			int32 frame = 0;
			for (; frame < before; frame++)
				saver->Draw(&view, frame);
			// The frequency counts from the next frame on; the amplitude
			// once the saver starts again.
			panel.MoveControl("frequency", 3, "--set frequency");
			panel.MoveControl("amplitude", 5, "--set amplitude");
			for (; frame < before + after; frame++)
				saver->Draw(&view, frame);
			panel.Close();
			saver->StopSaver();
		}
		delete saver;

		PageShot shot;
		ASSERT_TRUE(ShootPage(dir,
			"screen=testcard&size=150x90&frames=" + std::to_string(before) + "&frequency=11&bare=1",
			{"frequency=3:0", "amplitude=5:" + std::to_string(after)}, &shot));
		EXPECT_NE(shot.report.find("\"title\":\"done " + std::to_string(before + after) + "\""),
			std::string::npos) << shot.report;
		EXPECT_TRUE(SamePixels(expected, shot.rgba));
	}
}

// The page as a person uses it: at once on the window, paced by the tick, a
// picture picked as the screen, then a snapshot of the screen, the panel's
// sliders (named, labelled and ranged as the native panel's) kept over a
// reload, full screen ended by a key, a click and the pointer, and the run
// in device pixels on a dense display.
TEST(WebPageInUse, PictureSlidersAndFullScreen)
{
	const std::string missing = MissingForThePage();
	ASSERT_TRUE(missing.empty()) << missing;
	qktest::ScratchFolder dir;
	BBitmap solid(BRect(0, 0, 63, 47), B_RGB32);
	for (int32 y = 0; y < 48; y++) {
		for (int32 x = 0; x < 64; x++)
			kits::SetPixelAt(solid, x, y, rgb_color{200, 40, 90, 255});
	}
	saverhost::WritePng(solid, dir / "solid.png");

	// The native panel's sliders, as the page must offer them.
	std::string sliders;
	{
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
					sliders += std::string(sliders.empty() ? "" : ",") + "[\"" + slider->Name()
						+ "\",\"" + slider->Label() + "\"," + std::to_string(low) + ","
						+ std::to_string(high) + "]";
				}
			}
			panel.Window()->Unlock();
		}
		delete saver;
	}
	ASSERT_FALSE(sliders.empty());

	qktest::ProcessResult result = qktest::RunProgram(QK_NODE,
		{kWeb + "/tools/interact.mjs", "--dist", kWeb + "/dist", "--picture", dir / "solid.png"},
		dir.Path());
	ASSERT_EQ(result.status, 0) << result.err << result.out;
	const std::string& seen = result.out;
	EXPECT_NE(seen.find("\"errors\":[]"), std::string::npos) << seen;
	EXPECT_NE(seen.find("\"canvas\":[320,200,320,200]"), std::string::npos) << seen;
	int frames = 0, allowed = 0;
	const size_t pacing = seen.find("\"pacing\":");
	ASSERT_NE(pacing, std::string::npos) << seen;
	ASSERT_EQ(std::sscanf(seen.c_str() + pacing, "\"pacing\":{\"frames\":%d,\"allowed\":%d", &frames,
		&allowed), 2) << seen;
	EXPECT_LE(frames, allowed);  // never ahead of the tick
	EXPECT_GE(frames, 10);       // and running
	EXPECT_NE(seen.find("\"refused\":{\"said\":\"a picture of 320x200 needs N MB, more than the "
		"page's memory has left (N MB)\",\"pictureShown\":false,\"running\":true}"),
		std::string::npos) << seen;
	EXPECT_NE(seen.find("\"picture\":{\"size\":[320,200],\"otherPixels\":0}"), std::string::npos)
		<< seen;
	EXPECT_NE(seen.find("\"snapshot\":\"\""), std::string::npos) << seen;
	EXPECT_NE(seen.find("\"moved\":{\"slider\":30,\"saved\":30}"), std::string::npos) << seen;
	EXPECT_NE(seen.find("\"reloaded\":{\"slider\":30,\"saved\":30,\"labels\":[" + sliders + "]}"),
		std::string::npos) << seen;
	EXPECT_NE(seen.find("\"endedByKey\":true,\"endedByClick\":true,\"endedByPointer\":true,"
		"\"dense\":[640,400,320,200]"), std::string::npos) << seen;
}

// A contract URL the page cannot follow stops it with the reason in the
// title, and nothing is drawn.
TEST(WebPageContract, BadQueriesSayWhatIsWrong)
{
	const std::string missing = MissingForThePage();
	ASSERT_TRUE(missing.empty()) << missing;
	const std::pair<const char*, const char*> cases[] = {
		{"screen=testcard&size=0x5&frames=3&bare=1", "size must be WxH"},
		{"screen=testcard&size=16385x1&frames=3&bare=1", "size must be WxH"},
		{"screen=testcard&size=12&frames=3&bare=1", "size must be WxH"},
		{"screen=testcard&size=4x4&frames=-1&bare=1", "frames must be a count"},
		{"screen=x11&size=4x4&frames=3&bare=1", "the page draws on screen=testcard only"},
		// Refused before the module tries (and aborts) to allocate it.
		{"screen=testcard&size=16384x16384&frames=3&bare=1", "a screen of 16384x16384 needs"},
	};
	qktest::ScratchFolder dir;
	for (const auto& [query, reason] : cases) {
		SCOPED_TRACE(query);
		qktest::ProcessResult result = qktest::RunProgram(QK_NODE,
			{kWeb + "/tools/drive.mjs", "--dist", kWeb + "/dist", "--query", query, "--out",
				dir / "canvas.rgba"},
			dir.Path());
		EXPECT_EQ(result.status, 1) << result.err;
		EXPECT_NE(result.err.find(std::string("the page says \"error: ") + reason), std::string::npos)
			<< result.err;
	}
}
