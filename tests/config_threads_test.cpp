// SPDX-License-Identifier: MIT
// The panel's handler writes the settings on the window's thread while the
// host draws frames of a full run on another: both sides take the saver's
// lock, so a ThreadSanitizer build of this test reports nothing.

#include "ConfigRig.h"
#include "SaverFixture.h"

#include <host/LooperSync.h>

#include <gtest/gtest.h>

#include <AppDefs.h>
#include <InterfaceDefs.h>

#include <atomic>
#include <string>
#include <thread>

TEST(PanelThreads, SlidersMoveOnTheWindowThreadWhileFramesAreDrawn)
{
	qktest::MainScreenScope screen(qktest::PatternBitmap(64, 48, B_RGB32));
	qktest::ConfigRig rig(BMessage(), 400, 220);
	qktest::OffscreenView out(64, 48, B_RGB32);
	ASSERT_EQ(rig.saver.StartSaver(&out.view, false), B_OK);

	std::atomic<bool> moving{true};
	std::atomic<int32> frames{0};
	std::thread host([&] {
		// Frames go on until the moves are done, and at least a few dozen.
		for (int32 frame = 0; moving || frame < 50; frame++) {
			rig.saver.Draw(&out.view, frame);
			BMessage saved;
			rig.saver.SaveState(&saved);
			frames++;
		}
	});

	// Moves of every kind: through the control as saverhost does, and by
	// the keys on the focused slider, delivered by the window itself.
	for (int32 i = 0; i < 100; i++) {
		rig.window.MoveControl("frequency", 1 + i % 30, "--set frequency");
		rig.window.MoveControl("amplitude", 30 - i % 30, "--set amplitude");
		if (i % 10 == 0) {
			rig.Locked([&] { rig.Parts().panel->pauseSlider->MakeFocus(true); });
			BMessage key(B_KEY_DOWN);
			key.AddString("bytes", std::string(1, B_RIGHT_ARROW).c_str());
			rig.window.Window()->PostMessage(&key);
		}
	}
	ASSERT_TRUE(kits::WaitForLooper(rig.window.Window()));
	moving = false;
	host.join();
	rig.saver.StopSaver();
	rig.window.Close();

	EXPECT_GE(frames.load(), 50);
	BMessage saved;
	ASSERT_EQ(rig.saver.SaveState(&saved), B_OK);
	int32 frequency = 0, amplitude = 0, pause = 0;
	saved.FindInt32("frequency", &frequency);
	saved.FindInt32("amplitude", &amplitude);
	saved.FindInt32("pause", &pause);
	EXPECT_EQ(frequency, 1 + 99 % 30);
	EXPECT_EQ(amplitude, 30 - 99 % 30);
	EXPECT_EQ(pause, 5 + 10);
}
