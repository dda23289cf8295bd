// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_VIDEO_FORMAT_H
#define SAVERHOST_VIDEO_FORMAT_H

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

// The encoder's options for a quality, as FFmpeg's option names and values:
// what the run sets, and what the same encoding takes on ffmpeg's command line
// (-NAME VALUE each).
std::vector<std::pair<std::string, std::string>> EncoderOptions(const VideoFormat& format, int quality);

// The muxer's options, likewise.
std::vector<std::pair<std::string, std::string>> MuxerOptions(const VideoFormat& format);

}  // namespace saverhost

#endif
