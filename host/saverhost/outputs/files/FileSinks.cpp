#include "outputs/files/FileSinks.h"

#include "core/Failure.h"
#include "outputs/files/GifAnimation.h"
#include "io/PngFile.h"

#include <host/Pixels.h>

#include <cstdio>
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
		case RunOutput::kFolder: {
			fs::create_directories(output.path, ec);
			if (ec)
				FailBadInput(output.path + "/: cannot create the folder: " + ec.message());
			if (!fs::is_directory(output.path, ec))
				FailBadInput(output.path + "/: not a folder");
			if (access(output.path.c_str(), W_OK | X_OK) != 0)
				FailBadInput(output.path + "/: the folder is not writable");
			return std::make_unique<FolderSink>(output.path);
		}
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

std::string FrameFileName(int32 frame)
{
	char name[32];
	std::snprintf(name, sizeof(name), "frame-%05d.png", static_cast<int>(frame));
	return name;
}

}  // namespace saverhost
