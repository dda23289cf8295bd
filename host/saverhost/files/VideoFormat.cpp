// SPDX-License-Identifier: MIT
#include "files/VideoFormat.h"

#include "io/FileNames.h"

#include <algorithm>
#include <thread>

namespace saverhost {

const VideoFormat kMp4Video = {".mp4", "MP4", "mp4", "libx264", "H.264", 0, 51, 23, true};
const VideoFormat kWebmVideo = {".webm", "WebM", "webm", "libvpx-vp9", "VP9", 0, 63, 43, false};

const VideoFormat* VideoFormatOf(const std::string& path)
{
	for (const VideoFormat* format : {&kMp4Video, &kWebmVideo}) {
		const std::string suffix = format->suffix;
		if (path.size() > suffix.size() && HasSuffix(path, suffix))
			return format;
	}
	return nullptr;
}

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

// What a run into a video takes besides the encoder, measured: the program,
// its libraries and FFmpeg's tables; the saver's three RGBA frames (its
// picture, its work and its view) with the converter's, in bytes a pixel;
// each converted 4:2:0 frame that waits for the encoder.
const uint64_t kRunBytes = uint64_t(48) << 20;
const uint64_t kRunPerPixel = 15;
const uint64_t kQueuedPerPixel = 2;
const int kMostQueued = 4;

int Cores()
{
	return int(std::max(1u, std::thread::hardware_concurrency()));
}

// One way to encode, and what the encoder takes with it, in bytes a pixel
// (measured at 1920x1080 to 8192x8192 over 60 frames and more, rounded up).
struct Encoding {
	std::string name;
	uint64_t perPixel;
	Options options;
};

// x264 with frame threads (the fastest): a frame's worth for each thread and
// each frame of look-ahead, besides its references. Threads at most as x264
// takes them on 15 cores (1.5 a core), so that more cores take no more memory.
std::vector<Encoding> X264Encodings()
{
	const int most = std::min(Cores() * 3 / 2, 22);
	std::vector<Encoding> encodings;
	for (int lookahead : {40, 10}) {
		for (int threads = most; threads >= (lookahead == 40 ? std::min(most, 4) : std::min(most, 3)); threads--) {
			Options options = {{"threads", std::to_string(threads)}, {"preset", "medium"}};
			if (lookahead != 40)
				options.push_back({"x264-params", "rc-lookahead=" + std::to_string(lookahead)});
			encodings.push_back({std::to_string(threads) + " frame threads, " + std::to_string(lookahead)
					+ " frames of look-ahead",
				uint64_t(65 + 12.5 * threads + 3.4 * lookahead + 0.5), options});
		}
	}
	// Slices of one frame on the threads instead, one reference, no B-frames
	// or look-ahead: what the largest frames fit in.
	encodings.push_back({"slice threads, one reference frame, no look-ahead", 24,
		{{"threads", std::to_string(std::min(Cores(), 16))}, {"preset", "medium"},
			{"x264-params", "sliced-threads=1:rc-lookahead=0:bframes=0:ref=1"}}});
	return encodings;
}

// libvpx: some 92 bytes a pixel whatever its threads, and a frame of 4 for
// each frame it looks ahead (25 by default, which its alternate reference
// frames need).
std::vector<Encoding> Vp9Encodings()
{
	// Constant quality (no bit rate), at libvpx's usual speed for files;
	// rows of a tile encoded side by side.
	const Options vp9 = {{"threads", "auto"}, {"b", "0"}, {"deadline", "good"}, {"cpu-used", "4"}, {"row-mt", "1"}};
	const auto with = [&](Options more) {
		Options options = vp9;
		options.insert(options.end(), more.begin(), more.end());
		return options;
	};
	return {
		{"25 frames of look-ahead", 192, vp9},
		{"8 frames of look-ahead", 124, with({{"lag-in-frames", "8"}})},
		{"no look-ahead", 92, with({{"lag-in-frames", "0"}, {"auto-alt-ref", "0"}})},
	};
}

}  // namespace

uint64_t VideoMemoryBudget(int width, int height)
{
	return (uint64_t(1) << 30) + uint64_t(10) * 4 * uint64_t(width) * uint64_t(height);
}

uint64_t LargestVideoPixels(const VideoFormat& format)
{
	const uint64_t least = &format == &kMp4Video ? X264Encodings().back().perPixel : Vp9Encodings().back().perPixel;
	const uint64_t perPixel = kRunPerPixel + kQueuedPerPixel + least;
	const uint64_t room = (uint64_t(1) << 30) - kRunBytes;
	return perPixel <= 40 ? UINT64_MAX : room / (perPixel - 40);
}

VideoPlan PlanVideo(const VideoFormat& format, int quality, int width, int height)
{
	const uint64_t pixels = uint64_t(width) * uint64_t(height);
	VideoPlan plan;
	plan.budget = VideoMemoryBudget(width, height);
	const uint64_t own = kRunBytes + kRunPerPixel * pixels;
	const std::vector<Encoding> encodings = &format == &kMp4Video ? X264Encodings() : Vp9Encodings();
	for (const Encoding& encoding : encodings) {
		const uint64_t taken = own + encoding.perPixel * pixels;
		plan.encoding = encoding.name;
		plan.options = encoding.options;
		// Up to four converted frames wait, as many as the budget leaves room for.
		const uint64_t room = plan.budget > taken ? (plan.budget - taken) / (kQueuedPerPixel * pixels) : 0;
		plan.queuedFrames = int(std::clamp<uint64_t>(room, 1, kMostQueued));
		plan.estimate = taken + uint64_t(plan.queuedFrames) * kQueuedPerPixel * pixels;
		plan.fits = plan.estimate <= plan.budget;
		if (plan.fits)
			break;
	}
	plan.options.push_back({"crf", std::to_string(quality)});
	return plan;
}

std::vector<std::pair<std::string, std::string>> MuxerOptions(const VideoFormat& format)
{
	if (&format == &kMp4Video)
		return {{"movflags", "+faststart"}};
	return {};
}

}  // namespace saverhost
