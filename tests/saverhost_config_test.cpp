// SPDX-License-Identifier: MIT
// saverhost config as a user runs it on the built add-on: the panel's picture,
// the controls moved on the command line, and the settings stored for the
// next run.

#include "io/PngFile.h"
#include "SaverhostFrames.h"

#include <host/Pixels.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

const rgb_color kBlue = {0, 0, 255, 255};

int32 CountBlue(const BBitmap& picture)
{
	int32 blue = 0;
	for (int32 y = 0; y <= picture.Bounds().IntegerHeight(); y++) {
		for (int32 x = 0; x <= picture.Bounds().IntegerWidth(); x++)
			blue += kits::PixelAt(picture, x, y) == kBlue;
	}
	return blue;
}

bool SamePixels(const BBitmap& a, const BBitmap& b)
{
	return a.Bounds() == b.Bounds() && a.BitsLength() == b.BitsLength()
		&& std::memcmp(a.Bits(), b.Bits(), a.BitsLength()) == 0;
}

std::string FrameName(int32 frame)
{
	char name[32];
	std::snprintf(name, sizeof(name), "frame-%05d.png", frame);
	return name;
}

}  // namespace

// The panel stores frequency 12 in the default settings file, and the next
// full run animates with it: its frames are the test card rotated with
// frequency 12, not the default 8.
TEST(SaverhostConfig, AFrequencySetInThePanelIsWhatTheNextRunUses)
{
	qktest::ScratchFolder scratch;
	const std::map<std::string, std::string> env = {{"XDG_CONFIG_HOME", scratch / "config"}};
	qktest::ProcessResult config =
		qktest::RunSaverhost({"config", QK_ADDON_PATH, "--set", "frequency=12"}, scratch.Path(), env);
	ASSERT_EQ(config.status, 0) << config.err;
	EXPECT_EQ(config.err, "saverhost: wrote the panel to " + (std::filesystem::canonical(scratch.Path())
		/ "QK_Quaver-config.png").string() + "\n");
	const std::string stored = scratch / "config/saverhost/QK_Quaver.settings";
	EXPECT_EQ(qktest::ReadAll(stored),
		"# saverhost settings for QK_Quaver\namplitude int32 24\nfrequency int32 12\npause int32 5\n");
	EXPECT_EQ(qktest::NamesIn(scratch / "config/saverhost"), std::vector<std::string>{"QK_Quaver.settings"});
	std::unique_ptr<BBitmap> picture = saverhost::ReadPng(scratch / "QK_Quaver-config.png");
	ASSERT_TRUE(picture);
	EXPECT_EQ(picture->Bounds(), BRect(0, 0, 399, 219));

	const int32 width = 37, height = 20, frames = 16;
	qktest::ProcessResult run = qktest::RunSaverhost({"run", QK_ADDON_PATH, "--size", "37x20",
		"--frames", std::to_string(frames), "--out", "frames/"}, scratch.Path(), env);
	ASSERT_EQ(run.status, 0) << run.err;
	std::unique_ptr<BBitmap> screen = qktest::HostScreen(width, height, B_RGB32);
	const qktest::WaveSettings stored12 = {24, 12, 5}, defaults = {24, 8, 5};
	int32 unlikeDefaults = 0;
	for (int32 frame = 0; frame < frames; frame++) {
		const std::string path = scratch / ("frames/" + FrameName(frame));
		EXPECT_TRUE(qktest::FrameMatches(path, *screen, stored12, frame)) << "frame " << frame;
		unlikeDefaults += qktest::FrameMatches(path, *screen, defaults, frame) ? 0 : 1;
	}
	EXPECT_GE(unlikeDefaults, 5);
}

// Each control takes its value as a slider would, clamped to its range; the
// last --set for a control wins; the file holds what SaveState gave, and only
// that, with no temporary file left beside it.
TEST(SaverhostConfig, ValuesAreClampedByTheSlidersAndStoredWhole)
{
	qktest::ScratchFolder scratch;
	const std::string settings = scratch / "mine.settings";
	qktest::WriteAll(settings, "amplitude int32 9\npause int32 3\nextra string \"old\"\n");
	qktest::ProcessResult result = qktest::RunSaverhost({"config", QK_ADDON_PATH, "--settings",
		"mine.settings", "--set", "pause=99", "--set", "amplitude=0", "--set", "frequency=3",
		"--set", "frequency=7", "--out", "panel.png"}, scratch.Path());
	ASSERT_EQ(result.status, 0) << result.err;
	EXPECT_EQ(result.err, "");
	EXPECT_EQ(qktest::ReadAll(settings),
		"# saverhost settings for QK_Quaver\namplitude int32 1\nfrequency int32 7\npause int32 20\n");
	EXPECT_EQ(qktest::NamesIn(scratch.Path()), (std::vector<std::string>{"mine.settings", "panel.png"}));

	// Without --set the stored values come back unchanged.
	result = qktest::RunSaverhost({"config", QK_ADDON_PATH, "--settings", "mine.settings", "--out",
		"panel.png"}, scratch.Path());
	ASSERT_EQ(result.status, 0) << result.err;
	EXPECT_EQ(qktest::ReadAll(settings),
		"# saverhost settings for QK_Quaver\namplitude int32 1\nfrequency int32 7\npause int32 20\n");
}

// Page 0 (the first, shown by default) holds the credits, page 1 the blue
// sliders; the picture has the size asked for.
TEST(SaverhostConfig, TabChoosesThePage)
{
	qktest::ScratchFolder scratch;
	std::unique_ptr<BBitmap> pictures[3];
	const std::vector<std::string> tabs[3] = {{}, {"--tab", "0"}, {"--tab", "1"}};
	for (int32 i = 0; i < 3; i++) {
		std::vector<std::string> args = {"config", QK_ADDON_PATH, "--settings", "s.settings",
			"--size", "320x180", "--out", "p.png"};
		args.insert(args.end(), tabs[i].begin(), tabs[i].end());
		qktest::ProcessResult result = qktest::RunSaverhost(args, scratch.Path());
		ASSERT_EQ(result.status, 0) << result.err;
		pictures[i] = saverhost::ReadPng(scratch / "p.png");
		ASSERT_TRUE(pictures[i]);
		EXPECT_EQ(pictures[i]->Bounds(), BRect(0, 0, 319, 179));
	}
	EXPECT_TRUE(SamePixels(*pictures[0], *pictures[1]));
	EXPECT_EQ(CountBlue(*pictures[0]), 0);
	EXPECT_GT(CountBlue(*pictures[2]), 3 * 50);
}

// Bad input ends with one line and status 2 (1 when the add-on cannot be
// had); nothing is written and a stored file stays as it was.
TEST(SaverhostConfig, BadInputWritesNothing)
{
	struct Case {
		std::vector<std::string> args;
		int status;
		const char* mention;
	};
	const std::string addon = QK_ADDON_PATH;
	const Case cases[] = {
		{{"--set", "speed=3"}, 2, "\"speed\""},
		{{"--set", "frequency=12", "--set", "tab_view=1"}, 2, "tab_view"},
		{{"--set", "frequency=twelve"}, 2, "frequency=twelve"},
		{{"--tab", "2"}, 2, "--tab 2"},
		{{"--tab", "-1"}, 2, "--tab"},
		{{"--out", "p.gif"}, 2, "p.gif"},
		{{"--out", "missing/p.png"}, 2, "missing/p.png"},
		{{"--size", "0x5"}, 2, "--size 0x5"},
		{{"--settings", "bad.settings"}, 2, "bad.settings:2:"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mention);
		qktest::ScratchFolder scratch;
		const std::string good = "# mine\nfrequency int32 3\n";
		qktest::WriteAll(scratch / "s.settings", good);
		qktest::WriteAll(scratch / "bad.settings", "frequency int32 3\npause int33 4\n");
		std::vector<std::string> args = {"config", addon};
		args.insert(args.end(), c.args.begin(), c.args.end());
		for (const char* option : {"--settings", "--out"}) {
			if (std::find(c.args.begin(), c.args.end(), option) == c.args.end())
				args.insert(args.end(), {option, option[2] == 's' ? "s.settings" : "p.png"});
		}
		qktest::ProcessResult result = qktest::RunSaverhost(args, scratch.Path());
		EXPECT_EQ(result.status, c.status);
		EXPECT_TRUE(qktest::IsOneSaverhostLine(result.err));
		EXPECT_NE(result.err.find(c.mention), std::string::npos) << result.err;
		EXPECT_EQ(qktest::NamesIn(scratch.Path()), (std::vector<std::string>{"bad.settings", "s.settings"}));
		EXPECT_EQ(qktest::ReadAll(scratch / "s.settings"), good);
	}

	qktest::ScratchFolder scratch;
	qktest::ProcessResult result =
		qktest::RunSaverhost({"config", scratch / "no-such-addon", "--settings", "s.settings"}, scratch.Path());
	EXPECT_EQ(result.status, 1);
	EXPECT_TRUE(qktest::IsOneSaverhostLine(result.err));
	EXPECT_TRUE(qktest::NamesIn(scratch.Path()).empty());
}
