#ifndef QK_TESTS_IMAGE_TEST_SUPPORT_H
#define QK_TESTS_IMAGE_TEST_SUPPORT_H

// Helpers shared by the image file tests: a scratch folder, bitmaps with
// varied pixels, and a file size limit that makes writes fail midway.

#include <Bitmap.h>
#include <host/Pixels.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <sys/resource.h>

namespace qktest {

class ScratchFolder {
public:
	ScratchFolder()
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "qk-images-XXXXXX").string();
		if (mkdtemp(pattern.data()) != NULL)
			fPath = pattern;
	}
	~ScratchFolder()
	{
		std::error_code ignored;
		if (!fPath.empty())
			std::filesystem::remove_all(fPath, ignored);
	}
	std::string operator/(const std::string& name) const { return fPath + "/" + name; }
	const std::string& Path() const { return fPath; }

	// Writes a file of these bytes in the folder; returns its path.
	std::string Write(const std::string& name, const std::string& bytes) const
	{
		std::string path = *this / name;
		std::ofstream(path, std::ios::binary) << bytes;
		return path;
	}
	std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) const
	{
		return Write(name, std::string(bytes.begin(), bytes.end()));
	}

	// Every name in the folder, temporary files included.
	std::set<std::string> Names() const
	{
		std::set<std::string> names;
		for (const auto& entry : std::filesystem::directory_iterator(fPath))
			names.insert(entry.path().filename().string());
		return names;
	}

private:
	std::string fPath;
};

inline std::string ReadAll(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& bytes)
{
	std::ofstream(path, std::ios::binary) << bytes;
}

inline int32 WidthOf(const BBitmap& b)
{
	return b.Bounds().IntegerWidth() + 1;
}

inline int32 HeightOf(const BBitmap& b)
{
	return b.Bounds().IntegerHeight() + 1;
}

// A bitmap whose pixels differ from their neighbours and from one seed to
// the next; B_CMAP8 gets palette indices directly (never the transparent one).
inline std::unique_ptr<BBitmap> VariedBitmap(int32 width, int32 height, color_space space, uint32 seed)
{
	auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, width - 1, height - 1), space);
	uint32 state = seed * 2654435761u + 12345;
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++) {
			state = state * 1664525u + 1013904223u;
			if (space == B_CMAP8) {
				static_cast<uint8*>(bitmap->Bits())[y * bitmap->BytesPerRow() + x] = uint8((state >> 8) % 255);
				continue;
			}
			rgb_color c = {uint8(state >> 24), uint8(state >> 16), uint8(state >> 8), uint8(state)};
			kits::SetPixelAt(*bitmap, x, y, c);
		}
	}
	return bitmap;
}

// Lowers the file size limit for one scope, so the next large write fails
// with EFBIG instead of a signal.
class FileSizeLimit {
public:
	explicit FileSizeLimit(rlim_t bytes)
	{
		getrlimit(RLIMIT_FSIZE, &fSaved);
		fHandler = std::signal(SIGXFSZ, SIG_IGN);
		rlimit limit = fSaved;
		limit.rlim_cur = bytes;
		setrlimit(RLIMIT_FSIZE, &limit);
	}
	~FileSizeLimit()
	{
		setrlimit(RLIMIT_FSIZE, &fSaved);
		std::signal(SIGXFSZ, fHandler);
	}

private:
	rlimit fSaved;
	void (*fHandler)(int);
};

}  // namespace qktest

#endif
