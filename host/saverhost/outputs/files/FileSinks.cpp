// SPDX-License-Identifier: MIT
#include "outputs/files/FileSinks.h"

#include "core/Failure.h"
#include "outputs/files/GifAnimation.h"
#include "io/PngFile.h"
#include "io/StagedFolder.h"

#include <host/Pixels.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace saverhost {

namespace {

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
		if (fAnimation != nullptr)
			fAnimation->Finish();
	}

private:
	std::string fPath;
	std::unique_ptr<GifAnimation> fAnimation;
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
			if (message.compare(0, fStaged.Path().size(), fStaged.Path()) == 0)
				message.replace(0, fStaged.Path().size(), fFolder);
			throw Failure(failure.Status(), message);
		}
	}

	void Finish() override { fStaged.Commit(IsFrameFileName); }

private:
	std::string fFolder;
	StagedFolder fStaged;
};

class NullSink : public FrameSink {
public:
	void Begin(const BBitmap&, bigtime_t) override {}
	void Put(const BBitmap&, int32) override {}
	void Finish() override {}
};

}  // namespace

std::unique_ptr<FrameSink> MakeFileSink(const RunOutput& output)
{
	namespace fs = std::filesystem;
	std::error_code ec;
	switch (output.kind) {
		case RunOutput::kNone:
			return std::make_unique<NullSink>();
		case RunOutput::kFolder:
			return std::make_unique<FolderSink>(output.path);
		case RunOutput::kGif: {
			fs::path file(output.path);
			fs::path folder = file.parent_path();
			if (folder.empty())
				folder = ".";
			if (!fs::is_directory(folder, ec))
				FailBadInput(output.path + ": no such folder " + folder.string());
			if (access(folder.c_str(), W_OK | X_OK) != 0)
				FailBadInput(output.path + ": the folder " + folder.string() + " is not writable");
			if (fs::is_directory(file, ec))
				FailBadInput(output.path + ": is a folder");
			return std::make_unique<GifSink>(output.path);
		}
	}
	FailBadInput("unknown output");
}

bool IsFrameFileName(const std::string& name)
{
	// "frame-", five digits or more, ".png".
	if (name.size() < std::strlen("frame-00000.png") || name.compare(0, 6, "frame-") != 0
		|| name.compare(name.size() - 4, 4, ".png") != 0)
		return false;
	return name.find_first_not_of("0123456789", 6) == name.size() - 4;
}

std::string FrameFileName(int32 frame)
{
	char name[32];
	std::snprintf(name, sizeof(name), "frame-%05d.png", static_cast<int>(frame));
	return name;
}

}  // namespace saverhost
