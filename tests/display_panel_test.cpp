// SPDX-License-Identifier: MIT
// saverhost preview and config on a display: the preview in a small window,
// and the panel in a real one, driven by the mouse and keys.

#include "addons/AddonLoader.h"
#include "ConfigRig.h"
#include "addons/PreviewDraw.h"
#include "SaverhostProcess.h"
#include "XvfbDisplay.h"

#include <Bitmap.h>
#include <View.h>
#include <host/Pixels.h>
#include <host/ViewTarget.h>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace qktest;

std::string Number(float v)
{
	return std::to_string(static_cast<int>(v));
}

// The preview the add-on draws, in a window of the preview's size, until a
// key ends it.
TEST(DisplayPreview, ShowsThePreviewInAWindowUntilAKey)
{
	QK_NEED(HaveProgram("xdotool") ? "" : "xdotool is not installed (bash scripts/setup tests)");
	QK_START_XVFB(server, 320, 240, 24);
	Display* display = server.X();
	ScratchFolder scratch;

	// What it must show: the preview drawn offscreen by the same add-on.
	BBitmap expected(BRect(0, 0, 79, 59), B_RGB32);
	{
		BMessage archive;
		saverhost::LoadedAddon addon;
		BScreenSaver& saver = saverhost::LoadSaver(addon, QK_ADDON_PATH, &archive);
		BView view(expected.Bounds(), "preview", B_FOLLOW_ALL, B_WILL_DRAW);
		kits::SetViewTarget(&view, &expected);
		saverhost::RenderPreview(saver, view, "QK_Quaver");
	}

	BackgroundProcess run({SAVERHOST_PATH, "preview", "--settings", scratch / "none"}, server.Env(),
		scratch / "out", scratch / "err");
	Window window = WaitForWindow(display, "QK_Quaver preview");
	ASSERT_NE(window, 0u) << ReadAll(scratch / "err");
	int x = 0, y = 0;
	Window child;
	XTranslateCoordinates(display, window, server.Root(), 0, 0, &x, &y, &child);

	PixelGrid want = MakeGrid(80, 60, [&](int column, int row) {
		rgb_color c = kits::PixelAt(expected, column, row);
		return static_cast<unsigned long>(c.red) << 16 | c.green << 8 | c.blue;
	});
	bool same = false;
	for (int attempt = 0; attempt < 200 && !same; attempt++) {
		same = Screenshot(display, x, y, 80, 60).pixels == want.pixels;
		if (!same)
			std::this_thread::sleep_for(25ms);
	}
	EXPECT_TRUE(same) << "the window does not show the preview";

	EXPECT_EQ(RunTool({"xdotool", "mousemove", "--window", std::to_string(window), "40", "30", "key",
				  "space"},
				  server.Env()),
		0);
	EXPECT_EQ(run.WaitExit(20s), 0) << ReadAll(scratch / "err");
	EXPECT_EQ(ReadAll(scratch / "err"), "");
}

// Asks the window to close, as a window manager does for its close button.
void CloseWindow(Display* display, Window window)
{
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = window;
	event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
	event.xclient.data.l[1] = CurrentTime;
	XSendEvent(display, window, False, NoEventMask, &event);
	XFlush(display);
}

// A click on the Config tab, a slider dragged past its end, a click on the
// left end of another's bar and arrow keys on it: after the window is
// closed the settings file holds every move, and only those.
TEST(DisplayPanel, MouseAndKeysMoveTheSlidersAndClosingStoresThem)
{
	QK_NEED(HaveProgram("xdotool") ? "" : "xdotool is not installed (bash scripts/setup tests)");
	QK_START_XVFB(server, 640, 480, 24);
	Display* display = server.X();
	ScratchFolder scratch;

	// Where the tab and the sliders are, from the same panel made here.
	BPoint configTab, frequencyThumb, frequencyPastEnd, amplitudeLeftEnd;
	{
		ConfigRig rig(BMessage(), 400, 220);
		PanelParts parts = rig.Parts();
		rig.Locked([&] {
			BRect tab = parts.tabs->TabFrame(1);
			configTab = parts.tabs->ConvertToWindow(
				BPoint((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
			parts.tabs->Select(1);
			BRect thumb = parts.Slider(1)->ThumbFrame();
			BRect bar = parts.Slider(1)->BarFrame();
			frequencyThumb = parts.Slider(1)->ConvertToWindow(
				BPoint((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2));
			frequencyPastEnd = parts.Slider(1)->ConvertToWindow(BPoint(bar.right + 40, frequencyThumb.y));
			frequencyPastEnd.y = frequencyThumb.y;
			BRect amplitudeBar = parts.Slider(0)->BarFrame();
			amplitudeLeftEnd = parts.Slider(0)->ConvertToWindow(
				BPoint(amplitudeBar.left, (amplitudeBar.top + amplitudeBar.bottom) / 2));
		});
		rig.window.Close();
	}

	const std::string settings = scratch / "QK_Quaver.settings";
	BackgroundProcess run({SAVERHOST_PATH, "config", QK_ADDON_PATH, "--settings", settings},
		server.Env(), scratch / "out", scratch / "err");
	Window window = WaitForWindow(display, "QK_Quaver settings");
	ASSERT_NE(window, 0u) << ReadAll(scratch / "err");
	const std::string id = std::to_string(window);
	auto at = [&](BPoint p) {
		return std::vector<std::string>{"mousemove", "--window", id, Number(p.x), Number(p.y)};
	};
	auto xdotool = [&](std::vector<std::vector<std::string>> steps) {
		std::vector<std::string> args = {"xdotool"};
		for (auto& step : steps)
			args.insert(args.end(), step.begin(), step.end());
		return RunTool(args, server.Env());
	};

	EXPECT_EQ(xdotool({at(configTab), {"click", "1"}}), 0);
	std::this_thread::sleep_for(300ms);
	EXPECT_EQ(xdotool({at(frequencyThumb), {"mousedown", "1"}, at(frequencyPastEnd), {"mouseup", "1"}}), 0);
	EXPECT_EQ(xdotool({at(amplitudeLeftEnd), {"click", "1"}}), 0);
	EXPECT_EQ(xdotool({{"key", "Right", "Right", "Right"}}), 0);
	std::this_thread::sleep_for(300ms);
	EXPECT_TRUE(run.Running()) << ReadAll(scratch / "err");
	EXPECT_FALSE(std::filesystem::exists(settings)) << "stored before the window closed";

	CloseWindow(display, window);
	EXPECT_EQ(run.WaitExit(20s), 0) << ReadAll(scratch / "err");
	const std::string stored = ReadAll(settings);
	EXPECT_NE(stored.find("amplitude int32 4\n"), std::string::npos) << stored;
	EXPECT_NE(stored.find("frequency int32 30\n"), std::string::npos) << stored;
	EXPECT_NE(stored.find("pause int32 5\n"), std::string::npos) << stored;
}

}  // namespace
