// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_PREVIEW_PICTURE_H
#define QK_TESTS_PREVIEW_PICTURE_H

// How a preview must look: the light blue field, and over it the icon the
// kits keep for executables, its transparent pixels showing the blue.

#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <host/Pixels.h>
#include <host/TypeIcons.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qktest {

const rgb_color kPreviewBlue = {102, 203, 255, 255};
const char kElfExecutableType[] = "application/x-vnd.Be-elfexecutable";

// The raw bytes a colour takes in a colour space.
inline std::vector<uint8> Packed(rgb_color color, color_space space)
{
	std::vector<uint8> bytes(bytes_per_pixel_of(space));
	kits::PackPixel(color, space, bytes.data());
	return bytes;
}

// Compares every pixel of the raster, through its stride, with the preview
// as it should look: blue everywhere, the icon's opaque pixels at (x0, y0).
inline void ExpectPreviewPicture(const BBitmap& raster, int32 x0, int32 y0)
{
	const uint8* icon = kits::LargeTypeIcon(kElfExecutableType);
	ASSERT_NE(icon, nullptr);
	color_space space = raster.ColorSpace();
	size_t bpp = bytes_per_pixel_of(space);
	int32 mismatches = 0;
	for (int32 y = 0; y <= raster.Bounds().IntegerHeight(); y++) {
		for (int32 x = 0; x <= raster.Bounds().IntegerWidth(); x++) {
			rgb_color expected = kPreviewBlue;
			int32 ix = x - x0, iy = y - y0;
			if (ix >= 0 && ix < 32 && iy >= 0 && iy < 32
				&& icon[iy * 32 + ix] != B_TRANSPARENT_MAGIC_CMAP8)
				expected = system_colors()->color_list[icon[iy * 32 + ix]];
			const uint8* pixel = kits::RowOf(raster, y) + x * bpp;
			if (std::memcmp(pixel, Packed(expected, space).data(), bpp) != 0 && mismatches++ < 5)
				ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
		}
	}
	EXPECT_EQ(mismatches, 0);
}

}  // namespace qktest

#endif
