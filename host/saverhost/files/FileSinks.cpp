// SPDX-License-Identifier: MIT
#include "files/FileSinks.h"

#include "core/Failure.h"
#include "core/Quoting.h"
#include "io/PngFile.h"
#include "files/GifAnimation.h"
#include "files/VideoFile.h"
#include "io/StagedFolder.h"

#include <host/Pixels.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace saverhost {

namespace {

// Turns the frames of a run into the output asked for: an animated GIF, a video, a folder of PNGs
// or nothing. MakeFileSink checks the target and picks the sink, which then expects Begin, a Put
// for each frame, and Finish, in that order. Begin has to come first because it creates the GIF's
// writer and starts the video's. The GIF and video sinks pass frames on to such a writer, while
// the folder sink writes each PNG itself.
class GifSink : public FrameSink {
public:
	explicit GifSink(std::string path) : fPath(std::move(path)) {}

	void Begin(const BBitmap& raster, bigtime_t tickMicros) override
	{
		fAnimation = std::make_unique<GifAnimation>(fPath, kits::WidthOf(raster), kits::HeightOf(raster), tickMicros);
	}

	void Put(const BBitmap& raster, int32) override { fAnimation->AddFrame(raster); }

	void Finish() override
	{
		// Null when the run ended before Begin; there is then nothing to finish.
		if (fAnimation != nullptr)
			fAnimation->Finish();
	}

private:
	std::string fPath;
	std::unique_ptr<GifAnimation> fAnimation;
};

class VideoSink : public FrameSink {
public:
	VideoSink(const std::string& path, const VideoFormat& format, int quality, Size frame)
		: fPath(path), fFormat(format), fVideo(path, format, quality)
	{
		// Needs only the planned size, so a frame that is too large fails inside MakeFileSink,
		// before Begin.
		CheckMemoryBudget(format, quality, frame);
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
		char line[256];
		// With a frame time of 40000 microseconds, 50 frames read as 25 frames a second and 2.00
		// s.
		std::snprintf(line, sizeof(line), ": %lld frames of %dx%d at %.6g frames a second (%.2f s), %s in %s, %.1f %s",
			static_cast<long long>(written.frames), static_cast<int>(written.width),
			static_cast<int>(written.height), 1e6 / double(written.frameMicros),
			double(written.frames * written.frameMicros) / 1e6, fFormat.codec, fFormat.name,
			bytes < 1e6 ? bytes / 1e3 : bytes / 1e6, bytes < 1e6 ? "kB" : "MB");
		SayLine("wrote " + QuotedName(fPath) + line);
	}

private:
	// A frame too large for the leanest encoding within the budget is
	// refused before the saver starts.
	void CheckMemoryBudget(const VideoFormat& format, int quality, Size frame) const
	{
		// Odd sides are rounded up for formats that need even ones: 641x481 is planned as 642x482,
		// while 640 stays 640.
		const int width = format.evenSize ? (frame.width + 1) / 2 * 2 : frame.width;
		const int height = format.evenSize ? (frame.height + 1) / 2 * 2 : frame.height;
		const VideoPlan plan = PlanVideo(format, quality, width, height);
		if (plan.fits)
			return;
		char line[320];
		// The format is told apart by its address, so callers must pass kMp4Video itself and not a
		// copy, or the advice names the wrong alternative.
		std::snprintf(line, sizeof(line), ": a %s of %dx%d would take about %.1f GB, more than its memory budget of "
			"%.1f GB (1 GiB and ten frames); %s takes frames of at most %.1f million pixels (a smaller --size, or %s)",
			format.name, width, height, double(plan.estimate) / 1e9, double(plan.budget) / 1e9, format.name,
			double(LargestVideoPixels(format)) / 1e6, &format == &kMp4Video ? "WebM" : "MP4");
		FailBadInput(QuotedName(fPath) + line);
	}

	std::string fPath;
	const VideoFormat& fFormat;
	VideoFile fVideo;
};

// The frames go into a staged folder, put in place by Finish: a run that
// does not get there leaves the old folder as it was.
class FolderSink : public FrameSink {
public:
	explicit FolderSink(std::string folder) : fFolder(std::move(folder)), fStaged(fFolder) {}

	void Begin(const BBitmap&, bigtime_t) override {}

	void Put(const BBitmap& raster, int32 frame) override
	{
		const std::string name = FrameFileName(frame);
		try {
			WritePng(raster, fStaged.Path() + "/" + name);
		} catch (const Failure& failure) {
			// Named as it would have been once in place.
			std::string message = failure.what();
			const std::string staged = QuotedName(fStaged.Path() + "/" + name);
			// Only a message that begins with the quoted staged path is reworded; others pass
			// through as they are. The status is kept either way.
			if (message.compare(0, staged.size(), staged) == 0)
				message.replace(0, staged.size(), QuotedName(fFolder + "/" + name));
			throw Failure(failure.Status(), message);
		}
	}

	void Finish() override { fStaged.Commit(IsFrameFileName); }

private:
	// Must stay declared before fStaged: members are set up in declaration order, and the
	// constructor builds fStaged from this one.
	std::string fFolder;
	StagedFolder fStaged;
};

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
	// A bare name such as "out.gif" has no parent path and means the current folder.
	if (folder.empty())
		folder = ".";
	// With ec given, a lookup that fails counts as "not a folder" instead of throwing a filesystem
	// exception.
	if (!fs::is_directory(folder, ec))
		FailBadInput(QuotedName(path) + ": no such folder " + QuotedName(folder.string()));
	// Making a file takes both rights on its folder: write to add the entry, search to reach it.
	if (access(folder.c_str(), W_OK | X_OK) != 0)
		FailBadInput(QuotedName(path) + ": the folder " + QuotedName(folder.string()) + " is not writable");
	if (fs::is_directory(file, ec))
		FailBadInput(QuotedName(path) + ": is a folder");
}

}  // namespace

std::unique_ptr<FrameSink> MakeFileSink(const RunOutput& output, Size frame)
{
	namespace fs = std::filesystem;
	std::error_code ec;
	switch (output.kind) {
		case RunOutput::kNone:
			return std::make_unique<NullSink>();
		case RunOutput::kFolder:
			return std::make_unique<FolderSink>(output.path);
		case RunOutput::kGif:
			CheckFileFolder(output.path);
			return std::make_unique<GifSink>(output.path);
		case RunOutput::kVideo:
			CheckFileFolder(output.path);
			// For this kind output.video must be set, and the format it points to must outlive the
			// sink, which keeps a reference to it.
			return std::make_unique<VideoSink>(output.path, *output.video, output.quality, frame);
	}
	FailBadInput("unknown output");
}

bool IsFrameFileName(const std::string& name)
{
	// "frame-", five digits or more, ".png".
	if (name.size() < std::strlen("frame-00000.png") || name.compare(0, 6, "frame-") != 0
		|| name.compare(name.size() - 4, 4, ".png") != 0)
		return false;
	// The ending is known to be ".png" here, so the name is good when the first character that is
	// no digit is that dot. In "frame-00012.png" it is found at 11, which is 15 - 4; in
	// "frame-0001x.png" the x at 10 stops the search too early.
	return name.find_first_not_of("0123456789", 6) == name.size() - 4;
}

std::string FrameFileName(int32 frame)
{
	char name[32];
	// Five digits are a minimum, not a limit: 7 gives frame-00007.png and 123456 gives
	// frame-123456.png, which IsFrameFileName accepts too.
	std::snprintf(name, sizeof(name), "frame-%05d.png", static_cast<int>(frame));
	return name;
}

}  // namespace saverhost
