// SPDX-License-Identifier: MIT
#include <host/Pixels.h>

#include <InterfaceDefs.h>

#include <algorithm>
#include <cstring>

namespace kits {

// Converts pixels between packed memory formats and rgb_color, singly or for a whole bitmap.
// UnpackPixel and PackPixel are the pair the bitmap functions build on: unpacking widens short
// channels by repeating their top bits, packing drops low bits or looks up the palette.
// PixelAddress finds the bytes to work on and does not check coordinates, so callers must keep x
// and y inside the bitmap.
static inline uint8 expand5(uint32 v)
{
	return static_cast<uint8>(v << 3 | v >> 2);
}

static inline uint8 expand6(uint32 v)
{
	return static_cast<uint8>(v << 2 | v >> 4);
}

uint8 IndexForColor(rgb_color c)
{
	// Five bits of each channel form the index, so pure red looks up 31 << 10 = 31744. Alpha plays
	// no part, and the map holds opaque entries only.
	return system_colors()->index_map[(c.red >> 3) << 10 | (c.green >> 3) << 5 | c.blue >> 3];
}

rgb_color UnpackPixel(const uint8* p, color_space space)
{
	switch (space) {
		case B_RGB32:
			return {p[2], p[1], p[0], 255};
		case B_RGBA32:
			return {p[2], p[1], p[0], p[3]};
		case B_RGB24:
			return {p[2], p[1], p[0], 255};
		case B_RGB16: {
			uint32 v = static_cast<uint32>(p[0] | p[1] << 8);
			return {expand5(v >> 11), expand6((v >> 5) & 63), expand5(v & 31), 255};
		}
		case B_RGB15: {
			uint32 v = static_cast<uint32>(p[0] | p[1] << 8);
			return {expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(v & 31), 255};
		}
		case B_CMAP8:
			return system_colors()->color_list[p[0]];
		case B_GRAY8:
			return {p[0], p[0], p[0], 255};
		default:
			return {0, 0, 0, 255};
	}
}

void PackPixel(rgb_color c, color_space space, uint8* p)
{
	switch (space) {
		case B_RGB32:
		case B_RGBA32:
			p[0] = c.blue;
			p[1] = c.green;
			p[2] = c.red;
			// B_RGB32 carries no alpha, so its fourth byte is filled with 255.
			p[3] = space == B_RGBA32 ? c.alpha : 255;
			break;
		case B_RGB24:
			p[0] = c.blue;
			p[1] = c.green;
			p[2] = c.red;
			break;
		case B_RGB16: {
			uint32 v = (c.red >> 3) << 11 | (c.green >> 2) << 5 | c.blue >> 3;
			p[0] = static_cast<uint8>(v);
			p[1] = static_cast<uint8>(v >> 8);
			break;
		}
		case B_RGB15: {
			uint32 v = (c.red >> 3) << 10 | (c.green >> 3) << 5 | c.blue >> 3;
			p[0] = static_cast<uint8>(v);
			p[1] = static_cast<uint8>(v >> 8);
			break;
		}
		case B_CMAP8:
			p[0] = IndexForColor(c);
			break;
		case B_GRAY8:
			// The weights add up to 1000 and the 500 rounds: pure red gives 76745 / 1000 = 76.
			p[0] = static_cast<uint8>((c.red * 299 + c.green * 587 + c.blue * 114 + 500) / 1000);
			break;
		default:
			break;
	}
}

bool IsTransparent(const uint8* p, color_space space)
{
	switch (space) {
		case B_CMAP8:
			return p[0] == B_TRANSPARENT_MAGIC_CMAP8;
		case B_RGB32: {
			uint32 v;
			// memcpy reads the four bytes without needing p to be aligned.
			std::memcpy(&v, p, 4);
			return v == B_TRANSPARENT_MAGIC_RGBA32;
		}
		case B_RGBA32:
			return p[3] == 0;
		default:
			return false;
	}
}

static uint8* PixelAddress(const BBitmap& bitmap, int32 x, int32 y)
{
	return static_cast<uint8*>(bitmap.Bits()) + static_cast<size_t>(y) * bitmap.BytesPerRow()
		+ static_cast<size_t>(x) * bytes_per_pixel_of(bitmap.ColorSpace());
}

rgb_color PixelAt(const BBitmap& bitmap, int32 x, int32 y)
{
	return UnpackPixel(PixelAddress(bitmap, x, y), bitmap.ColorSpace());
}

void SetPixelAt(BBitmap& bitmap, int32 x, int32 y, rgb_color color)
{
	PackPixel(color, bitmap.ColorSpace(), PixelAddress(bitmap, x, y));
}

void ConvertBitmap(const BBitmap& src, BBitmap& dst)
{
	if (src.Bits() == NULL || dst.Bits() == NULL)
		return;
	// IntegerWidth is one less than the number of columns, hence the + 1 after taking the smaller.
	int32 width = std::min(src.Bounds().IntegerWidth(), dst.Bounds().IntegerWidth()) + 1;
	int32 height = std::min(src.Bounds().IntegerHeight(), dst.Bounds().IntegerHeight()) + 1;
	color_space from = src.ColorSpace(), to = dst.ColorSpace();
	size_t bpp = bytes_per_pixel_of(to);
	for (int32 y = 0; y < height; y++) {
		// Equal formats are copied raw, which keeps alpha and palette indices exact; going row by
		// row lets the two strides differ.
		if (from == to) {
			std::memcpy(PixelAddress(dst, 0, y), PixelAddress(src, 0, y), width * bpp);
			continue;
		}
		for (int32 x = 0; x < width; x++)
			PackPixel(UnpackPixel(PixelAddress(src, x, y), from), to, PixelAddress(dst, x, y));
	}
}

}  // namespace kits
