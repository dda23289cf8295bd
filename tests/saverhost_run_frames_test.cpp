// SPDX-License-Identifier: MIT
// Full runs of the built saverhost on the built add-on, frame by frame:
// every PNG it writes must be exactly the rotated test card.

#include "GifDecode.h"
#include "SaverhostFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// 37 pixels: rows padded by 3 elements in cmap8 (40 bytes) and by 1 in
// rgb16/rgb15 (76 bytes), none in rgb32.
const int32 kWidth = 37;
const int32 kHeight = 20;
// Offsets reach 6 (frequency 15 puts some row at 90 degrees), more than any
// padding, and the 14-frame envelope cycle is run through once and a bit.
const qktest::WaveSettings kWave = {6, 15, 1};
const int32 kFrames = 16;

std::string FrameName(int32 frame)
{
	char name[32];
	std::snprintf(name, sizeof(name), "frame-%05d.png", frame);
	return name;
}

struct SpaceCase {
	const char* name;
	color_space space;
};

void PrintTo(const SpaceCase& c, std::ostream* out)
{
	*out << c.name;
}

class SaverhostRunFrames : public ::testing::TestWithParam<SpaceCase> {};

// The built add-on on the small test card with kWave, in a colour space.
qktest::ProcessResult RunWave(const qktest::ScratchFolder& scratch, const char* space,
	const std::string& out, std::map<std::string, std::string> env = {})
{
	env["XDG_CONFIG_HOME"] = scratch / "config";
	return qktest::RunSaverhost(
		{"run", QK_ADDON_PATH, "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight),
			"--color-space", space, "--frames", std::to_string(kFrames), "--out", out,
			"--set", "amplitude=" + std::to_string(kWave.amplitude),
			"--set", "frequency=" + std::to_string(kWave.frequency),
			"--set", "pause=" + std::to_string(kWave.pause)},
		scratch.Path(), env);
}

}  // namespace

TEST_P(SaverhostRunFrames, EachFrameIsTheTestCardWithItsRowsRotated)
{
	const SpaceCase& c = GetParam();
	qktest::ScratchFolder scratch;
	qktest::ProcessResult result = RunWave(scratch, c.name, "frames/");
	ASSERT_EQ(result.status, 0) << result.err;
	EXPECT_EQ(result.err, "");

	std::vector<std::string> expected;
	for (int32 frame = 0; frame < kFrames; frame++)
		expected.push_back(FrameName(frame));
	ASSERT_EQ(qktest::NamesIn(scratch / "frames"), expected);

	std::unique_ptr<BBitmap> screen = qktest::HostScreen(kWidth, kHeight, c.space);
	int32 moving = 0;
	for (int32 frame = 0; frame < kFrames; frame++) {
		EXPECT_TRUE(qktest::FrameMatches(scratch / ("frames/" + FrameName(frame)), *screen, kWave,
			frame))
			<< c.name << " frame " << frame;
		moving += qktest::FrameMoves(*screen, kWave, frame) ? 1 : 0;
	}
	EXPECT_GE(moving, 8);
	EXPECT_FALSE(std::filesystem::exists(scratch / "config"));
}

// Large frames reach the view through streamed stores; forced for every
// size, the frames are the same, padded rows included.
TEST_P(SaverhostRunFrames, StreamedCopiesIntoTheViewDrawTheSameFrames)
{
	const SpaceCase& c = GetParam();
	qktest::ScratchFolder scratch;
	qktest::ProcessResult result = RunWave(scratch, c.name, "frames/", {{"KITS_STREAM_BYTES", "1"}});
	ASSERT_EQ(result.status, 0) << result.err;
	std::unique_ptr<BBitmap> screen = qktest::HostScreen(kWidth, kHeight, c.space);
	for (int32 frame = 0; frame < kFrames; frame++) {
		EXPECT_TRUE(qktest::FrameMatches(scratch / ("frames/" + FrameName(frame)), *screen, kWave,
			frame))
			<< c.name << " frame " << frame;
	}
}

// A 10 ms tick is faster than viewers play: the GIF keeps every second
// frame and shows it for 2 cs, so that it plays as fast as the run did.
TEST_P(SaverhostRunFrames, TheGifKeepsEverySecondFrameAtTwoCentiseconds)
{
	const SpaceCase& c = GetParam();
	qktest::ScratchFolder scratch;
	qktest::ProcessResult result = RunWave(scratch, c.name, "run.gif");
	ASSERT_EQ(result.status, 0) << result.err;
	EXPECT_EQ(result.err, "");

	qktest::Decoded gif = qktest::Decode(scratch / "run.gif");
	ASSERT_EQ(gif.width, kWidth);
	ASSERT_EQ(gif.height, kHeight);
	ASSERT_EQ(gif.frames.size(), size_t(kFrames / 2));
	EXPECT_EQ(gif.delays, std::vector<int>(kFrames / 2, 2));
	EXPECT_TRUE(gif.loops);

	// One palette serves the whole run: the palette's own colours in cmap8,
	// otherwise colours close to the screen's.
	const int worstAllowed = c.space == B_CMAP8 ? 0 : 24;
	std::unique_ptr<BBitmap> screen = qktest::HostScreen(kWidth, kHeight, c.space);
	for (size_t i = 0; i < gif.frames.size(); i++) {
		const int32 frame = int32(2 * i);
		int worst = 0;
		double total = 0;
		for (int32 y = 0; y < kHeight; y++) {
			for (int32 x = 0; x < kWidth; x++) {
				rgb_color want = qktest::ExpectedPixel(*screen, kWave, frame, x, y);
				rgb_color got = gif.At(i, x, y);
				for (int d : {got.red - want.red, got.green - want.green, got.blue - want.blue}) {
					worst = std::max(worst, std::abs(d));
					total += std::abs(d);
				}
			}
		}
		EXPECT_LE(worst, worstAllowed) << c.name << " frame " << frame;
		EXPECT_LT(total / (3.0 * kWidth * kHeight), 2.0) << c.name << " frame " << frame;
	}
}

INSTANTIATE_TEST_SUITE_P(ColorSpaces, SaverhostRunFrames,
	::testing::Values(SpaceCase{"rgb32", B_RGB32}, SpaceCase{"rgb16", B_RGB16},
		SpaceCase{"rgb15", B_RGB15}, SpaceCase{"cmap8", B_CMAP8}),
	[](const ::testing::TestParamInfo<SpaceCase>& info) { return std::string(info.param.name); });

TEST(SaverhostRunSettings, TheSettingsFileIsHonouredSetOverridesItAndRunNeverWritesIt)
{
	qktest::ScratchFolder scratch;
	const std::string settings = scratch / "mine.settings";
	const std::string stored =
		"# stored\namplitude int32 4\namplitude int32 7\nfrequency int32 20\npause int32 2\n"
		"extra string \"kept\"\n";
	qktest::WriteAll(settings, stored);
	const auto storedTime = std::filesystem::last_write_time(settings);
	std::unique_ptr<BBitmap> screen = qktest::HostScreen(kWidth, kHeight, B_RGB32);

	struct Case {
		std::vector<std::string> sets;
		qktest::WaveSettings wave;
	};
	const Case cases[] = {
		// The first of several values under a key counts.
		{{}, {4, 20, 2}},
		// --set takes the place of every stored value.
		{{"--set", "amplitude=9"}, {9, 20, 2}},
		// The last --set of a key wins.
		{{"--set", "pause=1", "--set", "pause=3", "--set", "frequency=25"}, {4, 25, 3}},
		// Out of range: the saver clamps what it is given (1-30 for both).
		{{"--set", "amplitude=500", "--set", "frequency=45"}, {30, 30, 2}},
		{{"--set", "amplitude=0", "--set", "pause=-3"}, {1, 20, 1}},
	};
	for (const Case& c : cases) {
		std::filesystem::remove_all(scratch / "frames");
		std::vector<std::string> args = {"run", "--settings", settings, "--size",
			std::to_string(kWidth) + "x" + std::to_string(kHeight), "--frames", "12", "--out",
			"frames/"};
		args.insert(args.end(), c.sets.begin(), c.sets.end());
		qktest::ProcessResult result = qktest::RunSaverhost(args, scratch.Path(),
			{{"XDG_CONFIG_HOME", scratch / "config"}});
		ASSERT_EQ(result.status, 0) << result.err;
		for (int32 frame = 0; frame < 12; frame++)
			EXPECT_TRUE(qktest::FrameMatches(scratch / ("frames/" + FrameName(frame)), *screen,
				c.wave, frame))
				<< "amplitude " << c.wave.amplitude << " frequency " << c.wave.frequency
				<< " pause " << c.wave.pause << " frame " << frame;
	}
	EXPECT_EQ(qktest::ReadAll(settings), stored);
	EXPECT_EQ(std::filesystem::last_write_time(settings), storedTime);

	// The default file (under XDG_CONFIG_HOME) is read, and not made by run.
	const std::string defaultFile = scratch / "config/saverhost/QK_Quaver.settings";
	std::filesystem::create_directories(scratch / "config/saverhost");
	qktest::WriteAll(defaultFile, "amplitude int32 5\nfrequency int32 30\npause int32 1\n");
	std::filesystem::remove_all(scratch / "frames");
	qktest::ProcessResult result = qktest::RunSaverhost(
		{"run", "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight), "--frames", "12",
			"--out", "frames/"},
		scratch.Path(), {{"XDG_CONFIG_HOME", scratch / "config"}});
	ASSERT_EQ(result.status, 0) << result.err;
	for (int32 frame = 0; frame < 12; frame++)
		EXPECT_TRUE(qktest::FrameMatches(scratch / ("frames/" + FrameName(frame)), *screen,
			{5, 30, 1}, frame))
			<< "frame " << frame;
	// A missing file is an empty archive, and run does not make it.
	result = qktest::RunSaverhost({"run", "--settings", "absent.settings", "--size", "8x8",
		"--frames", "2", "--out", "none"}, scratch.Path(), {{"XDG_CONFIG_HOME", scratch / "config"}});
	ASSERT_EQ(result.status, 0) << result.err;
	EXPECT_FALSE(std::filesystem::exists(scratch / "absent.settings"));
	std::filesystem::remove(defaultFile);
	result = qktest::RunSaverhost({"run", "--size", "8x8", "--frames", "2", "--out", "none"},
		scratch.Path(), {{"XDG_CONFIG_HOME", scratch / "config"}});
	ASSERT_EQ(result.status, 0) << result.err;
	EXPECT_FALSE(std::filesystem::exists(defaultFile));
}

// An image file is the screen at its own size (--size, for the test card,
// is refused with it), in the colour space asked for.
TEST(SaverhostRunScreen, AnImageFileIsTheScreen)
{
	qktest::ScratchFolder scratch;
	std::unique_ptr<BBitmap> picture = qktest::VariedBitmap(23, 9, B_RGB32, 7);
	saverhost::WritePng(*picture, scratch / "desk.png");
	const qktest::WaveSettings wave = {5, 30, 1};
	qktest::ProcessResult result = qktest::RunSaverhost(
		{"run", "--screen", "desk.png", "--color-space", "rgb15", "--frames",
			"8", "--out", "frames/", "--set", "amplitude=5", "--set", "frequency=30", "--set",
			"pause=1"},
		scratch.Path(), {{"XDG_CONFIG_HOME", scratch / "config"}});
	ASSERT_EQ(result.status, 0) << result.err;

	std::unique_ptr<BBitmap> screen = qktest::HostScreen(*picture, B_RGB15);
	for (int32 frame = 0; frame < 8; frame++)
		EXPECT_TRUE(qktest::FrameMatches(scratch / ("frames/" + FrameName(frame)), *screen, wave,
			frame))
			<< "frame " << frame;
	EXPECT_TRUE(qktest::FrameMoves(*screen, wave, 3));
}
