// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_IMAGE_TEST_SUPPORT_H
#define QK_TESTS_IMAGE_TEST_SUPPORT_H

// Helpers shared by the image file tests: bitmaps with varied pixels, a file
// size limit that makes writes fail midway, and the test files' helpers.

#include "TestFiles.h"

#include <Bitmap.h>
#include <host/Pixels.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>
#include <sys/resource.h>

namespace qktest {

using kits::HeightOf;
using kits::WidthOf;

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
				kits::RowOf(*bitmap, y)[x] = uint8((state >> 8) % 255);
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

// A failing case names its colour space (B_RGB16, not 5).
inline const char* ColorSpaceName(color_space space)
{
	switch (space) {
		case B_RGB32: return "B_RGB32";
		case B_RGBA32: return "B_RGBA32";
		case B_RGB24: return "B_RGB24";
		case B_RGB16: return "B_RGB16";
		case B_RGB15: return "B_RGB15";
		case B_CMAP8: return "B_CMAP8";
		case B_GRAY8: return "B_GRAY8";
		default: return "unknown colour space";
	}
}

inline void PrintTo(color_space space, std::ostream* out)
{
	*out << ColorSpaceName(space);
}

#endif
