// SPDX-License-Identifier: MIT
// saverhost as an xscreensaver hack (qk-quaver): its command line is the
// whole truth, whatever the settings file says, and its picture is what
// xscreensaver's image settings allow. Into files, so without a display.

#include "PictureFixtures.h"
#include "SaverhostProcess.h"
#include "TestFiles.h"

#include "sources/PictureFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace qktest;

class HackMode : public ::testing::Test {
protected:
	void SetUp() override
	{
		std::filesystem::create_directories(fScratch / "home");
		std::filesystem::create_directories(fScratch / "config/saverhost");
		// What `saverhost config --set amplitude=30` leaves behind.
		WriteAll(fScratch / "config/saverhost/QK_Quaver.settings",
			"amplitude int32 30\nfrequency int32 20\npause int32 1\n");
	}

	// The frames of a run, as the bytes of its PNG files.
	std::vector<std::string> Frames(const std::string& program, std::vector<std::string> args, const std::string& out,
		ProcessResult* result = nullptr)
	{
		args.insert(args.end(), {"--size", "64x48", "--frames", "12", "--out", out + "/"});
		ProcessResult run = RunProgram(program, args, fScratch.Path(),
			{{"HOME", fScratch / "home"}, {"XDG_CONFIG_HOME", fScratch / "config"}});
		EXPECT_EQ(run.status, 0) << run.err;
		if (result != nullptr)
			*result = run;
		std::vector<std::string> frames;
		for (int i = 0; i < 12; i++) {
			char name[32];
			std::snprintf(name, sizeof(name), "/frame-%05d.png", i);
			frames.push_back(ReadAll(fScratch / (out + name)));
		}
		return frames;
	}

	ScratchFolder fScratch;
};

TEST_F(HackMode, TheCommandLineIsTheWholeTruthWhateverTheSettingsFileSays)
{
	const auto defaults = Frames(SAVERHOST_PATH, {"run", "--screen", "testcard", "--settings", "none"}, "defaults");
	const auto stored = Frames(SAVERHOST_PATH, {"run", "--screen", "testcard"}, "stored");
	ASSERT_NE(stored, defaults) << "the settings file did not reach saverhost run";
	EXPECT_EQ(Frames(QK_HACK_PATH, {}, "hack"), defaults);
	// A setting on the command line counts, the others are the add-on's.
	EXPECT_EQ(Frames(QK_HACK_PATH, {"--amplitude", "12"}, "hack12"),
		Frames(SAVERHOST_PATH, {"run", "--screen", "testcard", "--settings", "none", "--amplitude", "12"}, "run12"));
}

TEST_F(HackMode, ShowsWhatXScreenSaversImageSettingsAllow)
{
	const std::string pictures = fScratch / "home/Pictures";
	std::filesystem::create_directories(pictures + "/2026");
	WriteAll(pictures + "/2026/beach.jpg", EncodeJpeg(Filled(128, 96, {40, 90, 200}), {.quality = 98}));
	WriteAll(pictures + "/cut.jpg", EncodeJpeg(Filled(128, 96, {0, 0, 0})).substr(0, 200));
	const auto testCard = Frames(SAVERHOST_PATH, {"run", "--screen", "testcard", "--settings", "none"}, "card");
	struct Case {
		const char* name;
		std::string preferences;
		bool picture;        // the folder's picture, else the test card
		const char* warns;   // a line on standard error, or nothing
	};
	const Case cases[] = {
		{"random images", "grabDesktopImages: False\nchooseRandomImages: True\nimageDirectory: ~/Pictures\n", true, ""},
		{"no folder", "chooseRandomImages: True\nimageDirectory:\n", false, ""},
		{"a folder with nothing to show", "chooseRandomImages: True\nimageDirectory: ~/Pictures/2026/none\n", false,
			"cannot open the folder"},
		{"a feed", "chooseRandomImages: True\nimageDirectory: https://example.org/feed.rss\n", false, "does not fetch"},
		{"neither", "grabDesktopImages: False\nchooseRandomImages: False\nimageDirectory: ~/Pictures\n", false, ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		WriteAll(fScratch / "home/.xscreensaver", c.preferences);
		ProcessResult run;
		const auto frames = Frames(QK_HACK_PATH, {}, std::string("hack-") + c.name, &run);
		if (!c.picture) {
			EXPECT_EQ(frames, testCard);
		} else {
			// The damaged file may have been tried first, and said so.
			std::unique_ptr<BBitmap> read = saverhost::ReadPicture(fScratch / (std::string("hack-") + c.name + "/frame-00000.png"));
			for (int y = 0; y < 48; y += 7) {
				for (int x = 0; x < 64; x += 7)
					ASSERT_TRUE(Near(PixelOf(*read, x, y), {40, 90, 200}, 4)) << x << "," << y;
			}
		}
		if (c.warns[0] != '\0') {
			EXPECT_NE(run.err.find(c.warns), std::string::npos) << run.err;
			EXPECT_NE(run.err.find("showing the test card instead"), std::string::npos) << run.err;
		}
	}
}

}  // namespace
