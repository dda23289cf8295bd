// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_VIDEO_FORMAT_H
#define SAVERHOST_VIDEO_FORMAT_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace saverhost {

// A video file run writes: the container, its codec, and how the encoder is
// set up. Quality is the encoder's constant rate factor: lower is better
// and larger.
struct VideoFormat {
	const char* suffix;       // ".mp4"
	const char* name;         // for people: "MP4"
	const char* muxer;        // FFmpeg's name for the container
	const char* encoder;      // FFmpeg's name for the encoder
	const char* codec;        // for people: "H.264"
	int bestQuality;
	int worstQuality;
	int defaultQuality;
	// The encoder takes only even sizes (H.264 in 4:2:0): an odd width or
	// height gets one more column or row, a copy of the last one.
	bool evenSize;
};

// H.264 in MP4, its index at the front so that it plays while it downloads.
extern const VideoFormat kMp4Video;
// VP9 in WebM.
extern const VideoFormat kWebmVideo;

// The format whose suffix the path ends in (after at least one character),
// null for none.
const VideoFormat* VideoFormatOf(const std::string& path);

// How a video of a size is made within its memory budget: the most the
// whole run may take, 1 GiB and ten times the frame's RGBA bytes. The run
// holds three frames of its own (the saver's picture, its work and its
// view) and the converted frames that wait for the encoder; the encoder's
// threads, look-ahead and references take the rest, fewer and shorter as
// frames grow (estimates in bytes a pixel, measured). A size whose leanest
// encoding still takes more is refused.
struct VideoPlan {
	uint64_t budget = 0;     // bytes
	uint64_t estimate = 0;   // what the plan is to take, within the budget
	bool fits = false;       // false: even the leanest encoding takes more than the budget
	int queuedFrames = 0;    // converted frames waiting for the encoder, at most
	std::string encoding;    // for people: "22 frame threads, 40 frames of look-ahead", ...
	// The encoder's options, as FFmpeg's option names and values: what the
	// run sets, and what the same encoding takes on ffmpeg's command line
	// (-NAME VALUE each).
	std::vector<std::pair<std::string, std::string>> options;
};

uint64_t VideoMemoryBudget(int width, int height);
// The most pixels a frame of the format may have within its budget.
uint64_t LargestVideoPixels(const VideoFormat& format);
VideoPlan PlanVideo(const VideoFormat& format, int quality, int width, int height);

// The muxer's options, likewise.
std::vector<std::pair<std::string, std::string>> MuxerOptions(const VideoFormat& format);

}  // namespace saverhost

#endif
