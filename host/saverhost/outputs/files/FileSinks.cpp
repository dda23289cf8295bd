// SPDX-License-Identifier: MIT
#include "outputs/files/FileSinks.h"

#include "core/Failure.h"
#include "io/PngFile.h"
#include "outputs/files/GifAnimation.h"
#include "outputs/files/VideoFile.h"

#include <host/Pixels.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace saverhost {

namespace {

// Turns a run's frames into an animated GIF, a video, numbered PNG files or nothing at all.
// MakeFileSink checks the destination and picks the sink, which then takes Begin, a Put for each
// frame and Finish. The GIF and video sinks pass frames on to an encoder that Finish completes,
// while the folder sink writes each picture at once and keeps no state between frames.
class GifSink : public FrameSink {
public:
	explicit GifSink(std::string path) : fPath(std::move(path)) {}

	void Begin(const BBitmap& raster, bigtime_t tickMicros) override
	{
		// Made only now because the size and tick are known from the first raster on; Put relies
		// on it and must not come before Begin.
		fAnimation = std::make_unique<GifAnimation>(fPath, kits::WidthOf(raster), kits::HeightOf(raster), tickMicros);
	}

	void Put(const BBitmap& raster, int32) override { fAnimation->AddFrame(raster); }

	void Finish() override
	{
		// A run that ended before Begin has no animation to finish.
		if (fAnimation != nullptr)
			fAnimation->Finish();
	}

private:
	std::string fPath;
	std::unique_ptr<GifAnimation> fAnimation;
};

// Holds the format by reference, so the VideoFormat must outlive the sink.
class VideoSink : public FrameSink {
public:
	VideoSink(const std::string& path, const VideoFormat& format, int quality)
		: fPath(path), fFormat(format), fVideo(path, format, quality)
	{
	}

	void Begin(const BBitmap& raster, bigtime_t tickMicros) override
	{
		fVideo.Begin(kits::WidthOf(raster), kits::HeightOf(raster), raster.ColorSpace(), tickMicros);
	}

	void Put(const BBitmap& raster, int32) override { fVideo.AddFrame(raster); }

	// The one line a finished video ends with.
	void Finish() override
	{
		const VideoWritten written = fVideo.Finish("saverhost run");
		const double bytes = double(written.bytes);
		// With 250 frames of 40000 microseconds this reports 25 frames a second and 10.00 s. Sizes
		// are decimal: 999000 bytes read as 999.0 kB, 1500000 as 1.5 MB.
		std::fprintf(stderr, "saverhost: wrote %s: %lld frames of %dx%d at %.6g frames a second (%.2f s), %s in %s, "
			"%.1f %s\n", fPath.c_str(), static_cast<long long>(written.frames), static_cast<int>(written.width),
			static_cast<int>(written.height), 1e6 / double(written.frameMicros),
			double(written.frames * written.frameMicros) / 1e6, fFormat.codec, fFormat.name,
			bytes < 1e6 ? bytes / 1e3 : bytes / 1e6, bytes < 1e6 ? "kB" : "MB");
	}

private:
	std::string fPath;
	const VideoFormat& fFormat;
	VideoFile fVideo;
};

class FolderSink : public FrameSink {
public:
	explicit FolderSink(std::string folder) : fFolder(std::move(folder)) {}

	void Begin(const BBitmap&, bigtime_t) override {}

	void Put(const BBitmap& raster, int32 frame) override
	{
		WritePng(raster, (std::filesystem::path(fFolder) / FrameFileName(frame)).string());
	}

	void Finish() override {}

private:
	std::string fFolder;
};

// Lets a run go through the same calls when no output is wanted.
class NullSink : public FrameSink {
public:
	void Begin(const BBitmap&, bigtime_t) override {}
	void Put(const BBitmap&, int32) override {}
	void Finish() override {}
};

// A file can be made where the path points.
void CheckFileFolder(const std::string& path)
{
	namespace fs = std::filesystem;
	std::error_code ec;
	fs::path file(path);
	fs::path folder = file.parent_path();
	// A bare name such as "out.gif" has no parent part and goes into the current folder.
	if (folder.empty())
		folder = ".";
	// With ec passed, a failed lookup counts as "not a folder" instead of throwing.
	if (!fs::is_directory(folder, ec))
		FailBadInput(path + ": no such folder " + folder.string());
	// Making a file in a folder takes both write and search permission on it.
	if (access(folder.c_str(), W_OK | X_OK) != 0)
		FailBadInput(path + ": the folder " + folder.string() + " is not writable");
	if (fs::is_directory(file, ec))
		FailBadInput(path + ": is a folder");
}

}  // namespace

// Checks the destination before the sink exists, so that a bad path fails before any frame is
// drawn into it. For kVideo, output.video must be set, as it is dereferenced unchecked.
std::unique_ptr<FrameSink> MakeFileSink(const RunOutput& output)
{
	namespace fs = std::filesystem;
	std::error_code ec;
	switch (output.kind) {
		case RunOutput::kNone:
			return std::make_unique<NullSink>();
		case RunOutput::kFolder: {
			// Makes missing parents too, and is no error when the folder is already there.
			fs::create_directories(output.path, ec);
			if (ec)
				FailBadInput(output.path + "/: cannot create the folder: " + ec.message());
			if (!fs::is_directory(output.path, ec))
				FailBadInput(output.path + "/: not a folder");
			if (access(output.path.c_str(), W_OK | X_OK) != 0)
				FailBadInput(output.path + "/: the folder is not writable");
			return std::make_unique<FolderSink>(output.path);
		}
		case RunOutput::kGif:
			CheckFileFolder(output.path);
			return std::make_unique<GifSink>(output.path);
		case RunOutput::kVideo:
			CheckFileFolder(output.path);
			return std::make_unique<VideoSink>(output.path, *output.video, output.quality);
	}
	// Reached only by a kind that none of the cases names.
	FailBadInput("unknown output");
}

std::string FrameFileName(int32 frame)
{
	char name[32];
	// Frame 7 becomes "frame-00007.png". The zeros keep names in frame order up to 99999; longer
	// numbers are written in full and still fit the buffer.
	std::snprintf(name, sizeof(name), "frame-%05d.png", static_cast<int>(frame));
	return name;
}

}  // namespace saverhost
