// SPDX-License-Identifier: MIT
// saverhost run --out FILE.mp4 and FILE.webm, as a user runs it: the video
// holds the run's frames, each close to the PNG the same run writes into a
// folder, and says so in one line; what it cannot write is refused up front
// with one line and status 2, leaving the old file as it was.

#include "SaverhostProcess.h"
#include "VideoDecode.h"
#include "io/PngFile.h"
#include "files/FileSinks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>
#include <string>
#include <vector>

namespace {

using qktest::ProcessResult;

// The wave moves from the first frame (pause=1), so that a frame a place
// early or late is far from its own.
const std::vector<std::string> kRun = {"run", "--size", "320x180", "--frames", "12", "--set", "pause=1"};

// Measured on these frames at the default qualities: 20.6 dB a frame at
// worst, 22.6 (MP4) and 23.2 (WebM) over the run (the test card's fine
// detail in 4:2:0). Against the frame after it instead: 14.8 dB over the run.
const double kLeastPsnr = 18.0;

class SaverhostVideo : public ::testing::Test {
protected:
	ProcessResult Run(std::vector<std::string> args, std::map<std::string, std::string> env = {},
		bool errOnTerminal = false)
	{
		args.insert(args.begin(), kRun.begin(), kRun.end());
		env["XDG_CONFIG_HOME"] = fScratch / "config";
		return qktest::RunSaverhost(args, fScratch.Path(), env, errOnTerminal);
	}

	qktest::ScratchFolder fScratch;
};

TEST_F(SaverhostVideo, HoldsTheRunsFramesAtTheTick)
{
	ProcessResult frames = Run({"--out", "frames/"});
	ASSERT_EQ(frames.status, 0) << frames.err;
	for (const char* name : {"run.mp4", "run.webm"}) {
		SCOPED_TRACE(name);
		ProcessResult result = Run({"--out", name});
		ASSERT_EQ(result.status, 0) << result.err;
		const std::string codec = std::string(name) == "run.mp4" ? "H.264 in MP4" : "VP9 in WebM";
		EXPECT_EQ(result.err.rfind(std::string("saverhost: wrote ") + name + ": 12 frames of 320x180 at 100 frames a "
			"second (0.12 s), " + codec + ", ", 0), 0u) << result.err;
		EXPECT_TRUE(qktest::IsOneSaverhostLine(result.err)) << result.err;

		std::vector<double> psnr;
		const qktest::VideoInfo info = qktest::DecodeVideo(fScratch / name,
			[&](size_t n, double, const qktest::RgbFrame& frame) {
				auto drawn = saverhost::ReadPng(fScratch / ("frames/" + saverhost::FrameFileName(int32(n))));
				psnr.push_back(qktest::Psnr(qktest::SquaredError(frame, *drawn), 3.0 * 320 * 180));
			});
		EXPECT_EQ(info.width, 320);
		EXPECT_EQ(info.height, 180);
		EXPECT_EQ(info.matrix, AVCOL_SPC_BT709);
		EXPECT_EQ(info.range, AVCOL_RANGE_MPEG);
		ASSERT_EQ(info.times.size(), 12u);
		for (size_t n = 0; n < psnr.size(); n++) {
			EXPECT_NEAR(info.times[n], n * 0.01, 0.0006) << "frame " << n;
			EXPECT_GE(psnr[n], kLeastPsnr) << "frame " << n;
		}
	}
}

TEST_F(SaverhostVideo, ShowsHowFarTheEncodingIsOnATerminal)
{
	ProcessResult result = Run({"--out", "run.mp4"}, {}, true);
	ASSERT_EQ(result.status, 0) << result.err;
	EXPECT_NE(result.err.find("saverhost run: frame 12 of 12"), std::string::npos) << result.err;
	EXPECT_NE(result.err.find("saverhost run: encoding run.mp4: frame 12 of 12"), std::string::npos) << result.err;
}

struct RefusedCase {
	const char* name;
	std::vector<std::string> args;
	std::map<std::string, std::string> env;
	const char* says;
};

// A preloaded library stands in for FFmpeg's libraries built without an
// encoder; AddressSanitizer's runtime then no longer comes first.
std::map<std::string, std::string> WithoutEncoder(const char* encoder)
{
	const char* asan = std::getenv("ASAN_OPTIONS");
	return {{"LD_PRELOAD", QK_WITHOUT_ENCODERS_PATH}, {"QK_WITHOUT_ENCODERS", encoder},
		{"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"}};
}

TEST_F(SaverhostVideo, RefusesWhatItCannotWriteBeforeTheRun)
{
	const std::vector<RefusedCase> cases = {
		{"MP4 without H.264", {"--out", "old.mp4"}, WithoutEncoder("libx264"),
			"old.mp4: the installed FFmpeg libraries have no H.264 encoder (libx264), which MP4 files need"},
		{"WebM without VP9", {"--out", "old.webm"}, WithoutEncoder("libx264,libvpx-vp9"),
			"old.webm: the installed FFmpeg libraries have no VP9 encoder (libvpx-vp9), which WebM files need"},
		{"quality past MP4's", {"--out", "old.mp4", "--quality", "52"}, {}, "--quality 52: MP4 takes 0 (best) to 51"},
		{"quality no whole number, for MP4", {"--out", "old.mp4", "--quality", "1.5"}, {},
			"--quality 1.5: expected a whole number; MP4 takes 0 (best) to 51"},
		{"quality no whole number, for WebM", {"--out", "old.webm", "--quality", "1.5"}, {},
			"--quality 1.5: expected a whole number; WebM takes 0 (best) to 63"},
		{"a folder named as a video", {"--out", "shown.mp4"}, {}, "--out shown.mp4: is a folder (shown.mp4/ writes"},
		{"a folder named as a video, with a quality", {"--out", "shown.mp4", "--quality", "20"}, {},
			"--out shown.mp4: is a folder"},
		{"quality of no video", {"--out", "old.gif", "--quality", "20"}, {},
			"--quality 20: sets a video's quality; --out old.gif is no FILE.mp4 or FILE.webm"},
		{"no such folder", {"--out", "gone/run.webm"}, {}, "gone/run.webm: no such folder gone"},
	};
	for (const char* old : {"old.mp4", "old.webm", "old.gif"})
		fScratch.Write(old, "the old file");
	std::filesystem::create_directory(fScratch / "shown.mp4");
	for (const RefusedCase& c : cases) {
		SCOPED_TRACE(c.name);
		ProcessResult result = Run(c.args, c.env);
		EXPECT_EQ(result.status, 2) << result.err;
		EXPECT_TRUE(qktest::IsOneSaverhostLine(result.err)) << result.err;
		EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
	}
	EXPECT_EQ(qktest::NamesIn(fScratch.Path()),
		(std::vector<std::string>{"old.gif", "old.mp4", "old.webm", "shown.mp4"}));
	EXPECT_TRUE(qktest::NamesIn(fScratch / "shown.mp4").empty());
	for (const char* old : {"old.mp4", "old.webm", "old.gif"})
		EXPECT_EQ(qktest::ReadAll(fScratch / old), "the old file") << old;
}

// Large frames take leaner encodings (x264's slices without look-ahead at
// 5120x2880, libvpx with 8 frames of look-ahead at 3840x2160), which the
// encoders accept; a WebM of 8192x8192, which no encoding of libvpx's fits
// in its memory budget, is refused before the saver starts. The memory each
// size takes is bench/video's to measure.
TEST_F(SaverhostVideo, LargeFramesKeepToTheMemoryBudget)
{
	const auto run = [&](const std::string& size, const std::string& frames, const std::string& out) {
		return qktest::RunSaverhost({"run", "--size", size, "--frames", frames, "--out", out},
			fScratch.Path(), {{"XDG_CONFIG_HOME", fScratch / "config"}});
	};
	fScratch.Write("old.webm", "the old file");
	ProcessResult refused = run("8192x8192", "3", "old.webm");
	EXPECT_EQ(refused.status, 2) << refused.err;
	EXPECT_TRUE(qktest::IsOneSaverhostLine(refused.err)) << refused.err;
	EXPECT_EQ(refused.err.rfind("saverhost: old.webm: a WebM of 8192x8192 would take about ", 0), 0u) << refused.err;
	EXPECT_NE(refused.err.find("more than its memory budget of 3.8 GB"), std::string::npos) << refused.err;
	EXPECT_EQ(qktest::ReadAll(fScratch / "old.webm"), "the old file");
	for (const auto& [size, name, width, height] :
		{std::tuple{"5120x2880", "large.mp4", 5120, 2880}, std::tuple{"3840x2160", "large.webm", 3840, 2160}}) {
		SCOPED_TRACE(name);
		ProcessResult result = run(size, "3", name);
		ASSERT_EQ(result.status, 0) << result.err;
		const qktest::VideoInfo info = qktest::DecodeVideo(fScratch / name);
		EXPECT_EQ(info.width, width);
		EXPECT_EQ(info.height, height);
		EXPECT_EQ(info.times.size(), 3u);
	}
}

TEST_F(SaverhostVideo, AFullFolderKeepsTheOldFile)
{
	fScratch.Write("old.mp4", "the old file");
	ProcessResult result;
	{
		// The file system fills up partway through: the limit is saverhost's too.
		qktest::FileSizeLimit limit(16 * 1024);
		result = Run({"--out", "old.mp4", "--quality", "0"});
	}
	EXPECT_EQ(result.status, 2) << result.err;
	EXPECT_TRUE(qktest::IsOneSaverhostLine(result.err)) << result.err;
	EXPECT_NE(result.err.find(std::string("saverhost: old.mp4: cannot write file: ") + std::strerror(EFBIG)),
		std::string::npos) << result.err;
	EXPECT_EQ(qktest::ReadAll(fScratch / "old.mp4"), "the old file");
	EXPECT_EQ(qktest::NamesIn(fScratch.Path()), (std::vector<std::string>{"old.mp4"}));
}

}  // namespace
