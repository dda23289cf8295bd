// SPDX-License-Identifier: MIT
#ifndef KITS_HOST_PIXELS_H
#define KITS_HOST_PIXELS_H

#include <Bitmap.h>
#include <GraphicsDefs.h>

namespace kits {

// One pixel of the given colour space to 8-bit channels and back. Channels
// narrower than 8 bits expand exactly (v << 3 | v >> 2 for 5 bits); B_CMAP8
// goes through the system palette, to its nearest colour.
rgb_color UnpackPixel(const uint8* pixel, color_space space);
void PackPixel(rgb_color color, color_space space, uint8* pixel);

// Whether a pixel is see-through for B_OP_OVER.
bool IsTransparent(const uint8* pixel, color_space space);

// The nearest palette index of a colour.
uint8 IndexForColor(rgb_color color);

// The size of a bitmap in pixels.
inline int32 WidthOf(const BBitmap& bitmap)
{
	return bitmap.Bounds().IntegerWidth() + 1;
}

inline int32 HeightOf(const BBitmap& bitmap)
{
	return bitmap.Bounds().IntegerHeight() + 1;
}

// The first byte of row y of a bitmap, through its row stride.
inline const uint8* RowOf(const BBitmap& bitmap, int32 y)
{
	return static_cast<const uint8*>(bitmap.Bits()) + static_cast<size_t>(y) * bitmap.BytesPerRow();
}

inline uint8* RowOf(BBitmap& bitmap, int32 y)
{
	return static_cast<uint8*>(bitmap.Bits()) + static_cast<size_t>(y) * bitmap.BytesPerRow();
}

// Pixel (x, y) of a bitmap, through its row stride.
rgb_color PixelAt(const BBitmap& bitmap, int32 x, int32 y);
void SetPixelAt(BBitmap& bitmap, int32 x, int32 y, rgb_color color);

// Copies src into dst over the area they share, converting colour spaces.
void ConvertBitmap(const BBitmap& src, BBitmap& dst);

}  // namespace kits

#endif
