// SPDX-License-Identifier: MIT
// MP4 and WebM files of a run, read back with FFmpeg's libraries: every
// frame there, at its time, at the size, with the colour description, and
// close to the frame that was drawn; a failed, stopped or unfinished run
// leaves no file and the old one as it was.

#include "files/VideoFile.h"
#include "VideoDecode.h"
#include "core/Failure.h"
#include "image_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

using saverhost::VideoFormat;

// Each row moved sideways by its own amount, further each frame, as the
// wave does: a frame shown one place early or late is far from its own.
std::unique_ptr<BBitmap> WaveFrame(const BBitmap& card, int n)
{
	const int32 width = kits::WidthOf(card), height = kits::HeightOf(card);
	auto out = std::make_unique<BBitmap>(card.Bounds(), card.ColorSpace());
	const size_t pixel = bytes_per_pixel_of(card.ColorSpace());
	for (int32 y = 0; y < height; y++) {
		const int32 shift = int32(std::lround(9 * std::sin(y * 0.05 + n * 0.9))) % width;
		const uint8* from = kits::RowOf(card, y);
		uint8* to = kits::RowOf(*out, y);
		for (int32 x = 0; x < width; x++)
			std::memcpy(to + x * pixel, from + ((x + shift + width) % width) * pixel, pixel);
	}
	return out;
}

// Saturated bars over a ramp from dark to light, in a colour space, as a
// run on such a screen draws them: wide areas of one colour, as screens
// have, and sharp edges for the wave to move.
std::unique_ptr<BBitmap> Bars(int32 width, int32 height, color_space space)
{
	static const rgb_color kBars[] = {{235, 235, 235, 255}, {230, 200, 20, 255}, {20, 200, 220, 255},
		{30, 190, 40, 255}, {200, 30, 190, 255}, {210, 30, 30, 255}, {30, 40, 210, 255}, {20, 20, 20, 255}};
	auto bars = std::make_unique<BBitmap>(BRect(0, 0, width - 1, height - 1), space);
	for (int32 y = 0; y < height; y++) {
		const double light = 0.45 + 0.55 * y / std::max(1, height - 1);
		for (int32 x = 0; x < width; x++) {
			const rgb_color bar = kBars[x * 8 / width];
			kits::SetPixelAt(*bars, x, y, {uint8(bar.red * light), uint8(bar.green * light),
				uint8(bar.blue * light), 255});
		}
	}
	return bars;
}

// Over the pixels amid a flat area of the drawn frame (all of their 9x5
// neighbours alike), away from the edges that 4:2:0 blurs: the mean
// squared error and the number of samples. What the colours come out as.
std::pair<double, double> FlatError(const qktest::RgbFrame& decoded, const BBitmap& drawn)
{
	const int32 width = kits::WidthOf(drawn), height = kits::HeightOf(drawn);
	double sum = 0, samples = 0;
	for (int32 y = 3; y + 3 < height; y++) {
		for (int32 x = 6; x + 6 < width; x++) {
			const rgb_color want = kits::PixelAt(drawn, x, y);
			bool flat = true;
			for (int32 dy = -3; dy <= 3 && flat; dy++) {
				for (int32 dx = -6; dx <= 6 && flat; dx++) {
					const rgb_color near = kits::PixelAt(drawn, x + dx, y + dy);
					flat = std::abs(near.red - want.red) + std::abs(near.green - want.green)
						+ std::abs(near.blue - want.blue) <= 6;
				}
			}
			if (!flat)
				continue;
			const uint8_t* got = decoded.At(x, y);
			for (int e : {got[0] - want.red, got[1] - want.green, got[2] - want.blue})
				sum += double(e * e);
			samples += 3;
		}
	}
	return {sum, samples};
}

std::string FailureOf(const std::function<void()>& call)
{
	try {
		call();
	} catch (const saverhost::Failure& failure) {
		EXPECT_EQ(failure.Status(), saverhost::kExitBadInput);
		return failure.what();
	}
	return "(no failure)";
}

struct VideoCase {
	const char* name;
	const VideoFormat* format;
	int32 width, height;
	color_space space;
	bigtime_t tick;
	int32 storedWidth, storedHeight;  // MP4 stores an odd side one larger
};

void PrintTo(const VideoCase& c, std::ostream* out)
{
	*out << c.name;
}

class VideoFrames : public ::testing::TestWithParam<VideoCase> {};

// Measured at the default qualities on these frames: 24.0 to 27.8 dB a
// frame, and 36.9 to 46.1 dB amid flat areas (4:2:0 blurs the colour of the
// sharp edges; even a lossless encoding stays under 30 dB here). The faults
// these are to catch fall far below: the frame before or after, 14.6 dB at
// most; red and blue swapped, 10 dB; BT.601's matrix in place of BT.709's,
// 32.4 dB at most amid flat areas.
const double kLeastPsnr = 21.0;
const double kLeastFlatPsnr = 35.0;

TEST_P(VideoFrames, DecodeAtTheirTimesCloseToWhatWasDrawn)
{
	const VideoCase& c = GetParam();
	qktest::ScratchFolder folder;
	const std::string path = folder / (std::string("run") + c.format->suffix);
	const int frames = 12;
	auto card = Bars(c.width, c.height, c.space);
	std::vector<std::unique_ptr<BBitmap>> drawn;
	saverhost::VideoWritten written;
	{
		saverhost::VideoFile video(path, *c.format, c.format->defaultQuality);
		video.Begin(c.width, c.height, c.space, c.tick);
		for (int n = 0; n < frames; n++) {
			drawn.push_back(WaveFrame(*card, n));
			video.AddFrame(*drawn.back());
		}
		written = video.Finish("test");
	}
	EXPECT_EQ(written.frames, frames);
	EXPECT_EQ(written.width, c.storedWidth);
	EXPECT_EQ(written.height, c.storedHeight);
	EXPECT_EQ(written.bytes, int64(std::filesystem::file_size(path)));
	EXPECT_EQ(folder.Names(), std::set<std::string>{std::string("run") + c.format->suffix});

	std::vector<double> psnr, flatPsnr;
	double paddingError = 0;
	const qktest::VideoInfo info = qktest::DecodeVideo(path, [&](size_t n, double, const qktest::RgbFrame& frame) {
		ASSERT_LT(n, drawn.size());
		psnr.push_back(qktest::Psnr(qktest::SquaredError(frame, *drawn[n]), 3.0 * c.width * c.height));
		const auto [error, samples] = FlatError(frame, *drawn[n]);
		flatPsnr.push_back(qktest::Psnr(error, samples));
		// The padding repeats the last column and row.
		for (int32 y = 0; y < c.height && c.storedWidth > c.width; y++)
			paddingError += std::abs(frame.At(c.width, y)[1] - frame.At(c.width - 1, y)[1]);
		for (int32 x = 0; x < c.width && c.storedHeight > c.height; x++)
			paddingError += std::abs(frame.At(x, c.height)[1] - frame.At(x, c.height - 1)[1]);
	});
	EXPECT_EQ(info.codec, c.format == &saverhost::kMp4Video ? "h264" : "vp9");
	EXPECT_EQ(info.pixelFormat, "yuv420p");
	EXPECT_EQ(info.width, c.storedWidth);
	EXPECT_EQ(info.height, c.storedHeight);
	EXPECT_EQ(info.primaries, AVCOL_PRI_BT709);
	EXPECT_EQ(info.transfer, AVCOL_TRC_BT709);
	EXPECT_EQ(info.matrix, AVCOL_SPC_BT709);
	EXPECT_EQ(info.range, AVCOL_RANGE_MPEG);
	// WebM keeps times in whole milliseconds.
	EXPECT_NEAR(av_q2d(info.frameRate), 1e6 / double(c.tick), 1e3 / double(c.tick));
	EXPECT_NEAR(info.duration, frames * c.tick / 1e6, 0.0015);
	ASSERT_EQ(info.times.size(), size_t(frames));
	for (int n = 0; n < frames; n++)
		EXPECT_NEAR(info.times[n], n * c.tick / 1e6, 0.0006) << "frame " << n;
	if (c.format == &saverhost::kMp4Video) {
		// The index first, so that the file plays while it downloads.
		EXPECT_GT(info.moovOffset, 0);
		EXPECT_LT(info.moovOffset, info.mdatOffset);
	}
	ASSERT_EQ(psnr.size(), size_t(frames));
	for (int n = 0; n < frames; n++) {
		EXPECT_GE(psnr[n], kLeastPsnr) << "frame " << n;
		EXPECT_GE(flatPsnr[n], kLeastFlatPsnr) << "frame " << n;
	}
	// A copy of its neighbour but for the coding's error; black or
	// anything else is a hundred levels off.
	EXPECT_LE(paddingError / (frames * (c.width + c.height)), 8.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, VideoFrames,
	::testing::Values(
		VideoCase{"Mp4", &saverhost::kMp4Video, 160, 96, B_RGB32, 10000, 160, 96},
		VideoCase{"Mp4OddSize", &saverhost::kMp4Video, 159, 95, B_RGB32, 10000, 160, 96},
		// --delay 40000: 25 frames a second.
		VideoCase{"Mp4SlowerTick", &saverhost::kMp4Video, 160, 96, B_RGB16, 40000, 160, 96},
		VideoCase{"Mp4Palette", &saverhost::kMp4Video, 160, 96, B_CMAP8, 10000, 160, 96},
		VideoCase{"WebM", &saverhost::kWebmVideo, 160, 96, B_RGB32, 10000, 160, 96},
		VideoCase{"WebMOddSize", &saverhost::kWebmVideo, 159, 95, B_RGB15, 10000, 159, 95},
		VideoCase{"WebMTickOfAThird", &saverhost::kWebmVideo, 160, 96, B_RGB24, 33333, 160, 96}),
	[](const ::testing::TestParamInfo<VideoCase>& info) { return std::string(info.param.name); });

TEST(VideoFile, OneByOnePixel)
{
	for (const VideoFormat* format : {&saverhost::kMp4Video, &saverhost::kWebmVideo}) {
		qktest::ScratchFolder folder;
		const std::string path = folder / (std::string("dot") + format->suffix);
		saverhost::VideoFile video(path, *format, format->defaultQuality);
		video.Begin(1, 1, B_RGB32, 10000);
		auto dot = Bars(1, 1, B_RGB32);
		video.AddFrame(*dot);
		video.AddFrame(*dot);
		EXPECT_EQ(video.Finish("test").frames, 2);
		const qktest::VideoInfo info = qktest::DecodeVideo(path);
		EXPECT_EQ(info.times.size(), 2u) << format->name;
		EXPECT_EQ(info.width, format->evenSize ? 2 : 1) << format->name;
	}
}

TEST(VideoFile, FailedRunLeavesNoFileAndTheOldOne)
{
	for (const VideoFormat* format : {&saverhost::kMp4Video, &saverhost::kWebmVideo}) {
		SCOPED_TRACE(format->name);
		qktest::ScratchFolder folder;
		const std::string path = folder / (std::string("run") + format->suffix);
		qktest::WriteAll(path, "the old video");
		auto card = Bars(320, 180, B_RGB32);
		std::string failure;
		{
			// The file system fills up partway through the run.
			saverhost::VideoFile video(path, *format, 0);
			qktest::FileSizeLimit limit(64 * 1024);
			failure = FailureOf([&]() {
				video.Begin(320, 180, B_RGB32, 10000);
				for (int n = 0; n < 40; n++)
					video.AddFrame(*WaveFrame(*card, n));
				video.Finish("test");
			});
		}
		EXPECT_EQ(failure.rfind(path + ": cannot write file: " + std::strerror(EFBIG), 0), 0u) << failure;
		EXPECT_EQ(qktest::ReadAll(path), "the old video");
		EXPECT_EQ(folder.Names(), std::set<std::string>{std::string("run") + format->suffix});

		// Frames drawn but the run never finished (an error elsewhere): the
		// writer goes without a trace.
		{
			saverhost::VideoFile video(path, *format, format->defaultQuality);
			video.Begin(320, 180, B_RGB32, 10000);
			for (int n = 0; n < 8; n++)
				video.AddFrame(*WaveFrame(*card, n));
		}
		EXPECT_EQ(qktest::ReadAll(path), "the old video");
		EXPECT_EQ(folder.Names(), std::set<std::string>{std::string("run") + format->suffix});
	}
}

TEST(VideoFile, RefusesWhatItCannotStore)
{
	qktest::ScratchFolder folder;
	const std::string path = folder / "run.mp4";
	auto card = Bars(64, 48, B_RGB32);
	EXPECT_EQ(FailureOf([&]() {
		saverhost::VideoFile video(path, saverhost::kMp4Video, 23);
		video.Begin(64, 48, B_RGB32, 10000);
		video.Finish("test");
	}), path + ": no frames to write");
	EXPECT_EQ(FailureOf([&]() {
		saverhost::VideoFile video(path, saverhost::kMp4Video, 23);
		video.Begin(64, 48, B_RGB32, 10000);
		video.AddFrame(*Bars(65, 48, B_RGB32));
	}), path + ": frame is 65x48, not 64x48");
	EXPECT_EQ(FailureOf([&]() { saverhost::VideoFile video(path, saverhost::kWebmVideo, 64); }),
		path + ": quality 64 is not from 0 to 63");
	// A folder in the way of the file.
	std::filesystem::create_directory(path);
	EXPECT_EQ(FailureOf([&]() {
		saverhost::VideoFile video(path, saverhost::kMp4Video, 23);
		video.Begin(64, 48, B_RGB32, 10000);
	}), path + ": is a folder, not a file");
	EXPECT_EQ(folder.Names(), std::set<std::string>{"run.mp4"});
}

}  // namespace
