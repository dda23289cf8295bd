// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_SAVER_FIXTURE_H
#define QK_TESTS_SAVER_FIXTURE_H

// Shared pieces for driving a saver without a host program: a main screen
// of known pixels, and an offscreen view to draw into.

#include <Bitmap.h>
#include <View.h>
#include <host/MainScreen.h>
#include <host/Pixels.h>
#include <host/ViewTarget.h>

#include <cstring>
#include <memory>

namespace qktest {

inline size_t PixelSize(color_space space)
{
	return bytes_per_pixel_of(space);
}

// A bitmap whose every byte of every pixel depends on its position, so a
// moved pixel is never mistaken for another. Padding stays zero.
inline std::unique_ptr<BBitmap> PatternBitmap(int32 width, int32 height, color_space space)
{
	auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, width - 1, height - 1), space);
	size_t bpp = PixelSize(space);
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++) {
			uint8* p = kits::RowOf(*bitmap, y) + x * bpp;
			for (size_t b = 0; b < bpp; b++)
				p[b] = static_cast<uint8>(x * 7 + y * 13 + b * 101 + 1);
			if (space == B_CMAP8 && p[0] == B_TRANSPARENT_MAGIC_CMAP8)
				p[0] = 1;
		}
	}
	return bitmap;
}

inline std::unique_ptr<BBitmap> CopyOf(const BBitmap& source)
{
	auto copy = std::make_unique<BBitmap>(source.Bounds(), source.ColorSpace());
	std::memcpy(copy->Bits(), source.Bits(), source.BitsLength());
	return copy;
}

// Installs a main screen for the life of the object.
class MainScreenScope {
public:
	explicit MainScreenScope(std::unique_ptr<BBitmap> pixels)
	{
		kits::SetMainScreen(std::move(pixels));
	}
	~MainScreenScope() { kits::ClearMainScreen(); }
};

// A view of the given size drawing into a raster it owns.
class OffscreenView {
public:
	OffscreenView(int32 width, int32 height, color_space space)
		: raster(BRect(0, 0, width - 1, height - 1), space),
		  view(BRect(0, 0, width - 1, height - 1), "offscreen", 0, B_WILL_DRAW)
	{
		kits::SetViewTarget(&view, &raster);
	}

	BBitmap raster;
	BView view;
};

}  // namespace qktest

#endif
