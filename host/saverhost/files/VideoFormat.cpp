// SPDX-License-Identifier: MIT
#include "files/VideoFormat.h"

#include "io/FileNames.h"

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

std::vector<std::pair<std::string, std::string>> EncoderOptions(const VideoFormat& format, int quality)
{
	// Every core the machine has, as ffmpeg's command line gives encoders.
	std::vector<std::pair<std::string, std::string>> options = {{"threads", "auto"}};
	if (&format == &kMp4Video) {
		// x264's own default trade of speed for size.
		options.push_back({"preset", "medium"});
	} else {
		// Constant quality (no bit rate), at libvpx's usual speed for files;
		// rows of a tile encoded side by side.
		options.push_back({"b", "0"});
		options.push_back({"deadline", "good"});
		options.push_back({"cpu-used", "4"});
		options.push_back({"row-mt", "1"});
	}
	options.push_back({"crf", std::to_string(quality)});
	return options;
}

std::vector<std::pair<std::string, std::string>> MuxerOptions(const VideoFormat& format)
{
	if (&format == &kMp4Video)
		return {{"movflags", "+faststart"}};
	return {};
}

}  // namespace saverhost
