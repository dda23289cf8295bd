// SPDX-License-Identifier: MIT
// bench/video's helper: what ffmpeg's command line needs to encode as
// saverhost does, and how close a video's frames are to saverhost's PNG
// frames.
//
//   video_tool options mp4|webm QUALITY WxH    the encoder's and muxer's options at that size, as ffmpeg arguments
//   video_tool quality mp4|webm            the default quality
//   video_tool psnr VIDEO FOLDER TICK      frames, PSNR of the mean squared error, worst frame's PSNR:
//                                          each frame against the PNG drawn at its time (a GIF
//                                          keeps every second frame of a 10 ms tick)
//   video_tool encode mp4|webm QUALITY FOLDER OUT   the PNG frames through saverhost's writer

#include "../tests/VideoDecode.h"

#include "core/Failure.h"
#include "files/FileSinks.h"
#include "io/PngFile.h"
#include "files/VideoFile.h"
#include "files/VideoFormat.h"

#include <host/Pixels.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

const saverhost::VideoFormat& FormatNamed(const std::string& name)
{
	if (name == "mp4")
		return saverhost::kMp4Video;
	if (name == "webm")
		return saverhost::kWebmVideo;
	throw std::runtime_error("no format " + name);
}

std::unique_ptr<BBitmap> ReadFrame(const std::string& folder, size_t index)
{
	const std::string path = folder + "/" + saverhost::FrameFileName(int32(index));
	if (!std::filesystem::exists(path))
		return nullptr;
	return saverhost::ReadPng(path);
}

int Psnr(const std::string& video, const std::string& folder, double tickSeconds)
{
	double total = 0, samples = 0, worst = 1000;
	size_t frames = 0;
	qktest::DecodeVideo(video, [&](size_t, double time, const qktest::RgbFrame& decoded) {
		const size_t index = size_t(std::lround(time / tickSeconds));
		auto drawn = ReadFrame(folder, index);
		if (!drawn)
			throw std::runtime_error(video + ": more frames than " + folder + " has");
		const double error = qktest::SquaredError(decoded, *drawn);
		const double n = 3.0 * kits::WidthOf(*drawn) * kits::HeightOf(*drawn);
		total += error;
		samples += n;
		worst = std::min(worst, qktest::Psnr(error, n));
		frames++;
	});
	std::printf("frames %zu psnr %.3f worst %.3f\n", frames, qktest::Psnr(total, samples), worst);
	return 0;
}

int Encode(const saverhost::VideoFormat& format, int quality, const std::string& folder, const std::string& out)
{
	saverhost::VideoFile video(out, format, quality);
	for (size_t n = 0;; n++) {
		auto frame = ReadFrame(folder, n);
		if (!frame)
			break;
		if (n == 0)
			video.Begin(kits::WidthOf(*frame), kits::HeightOf(*frame), frame->ColorSpace(), 10000);
		video.AddFrame(*frame);
	}
	const saverhost::VideoWritten written = video.Finish("video_tool");
	std::printf("frames %lld bytes %lld\n", (long long)written.frames, (long long)written.bytes);
	return 0;
}

}  // namespace

int main(int argc, char** argv)
{
	const std::vector<std::string> args(argv + 1, argv + argc);
	try {
		if (args.size() == 4 && args[0] == "options") {
			const auto& format = FormatNamed(args[1]);
			const size_t x = args[3].find('x');
			std::string line = "-c:v " + std::string(format.encoder);
			for (const auto& [name, value] : saverhost::PlanVideo(format, std::stoi(args[2]),
					 std::stoi(args[3].substr(0, x)), std::stoi(args[3].substr(x + 1))).options)
				line += " -" + name + " " + value;
			for (const auto& [name, value] : saverhost::MuxerOptions(format))
				line += " -" + name + " " + value;
			std::printf("%s\n", line.c_str());
			return 0;
		}
		if (args.size() == 2 && args[0] == "quality") {
			std::printf("%d\n", FormatNamed(args[1]).defaultQuality);
			return 0;
		}
		if (args.size() == 4 && args[0] == "psnr")
			return Psnr(args[1], args[2], std::stod(args[3]) / 1e6);
		if (args.size() == 5 && args[0] == "encode")
			return Encode(FormatNamed(args[1]), std::stoi(args[2]), args[3], args[4]);
	} catch (const std::exception& e) {
		std::fprintf(stderr, "video_tool: %s\n", e.what());
		return 2;
	}
	std::fprintf(stderr, "usage: video_tool options|quality|psnr|encode ...\n");
	return 2;
}
