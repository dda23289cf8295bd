// SPDX-License-Identifier: MIT
#include <shared/Rgba.h>

#include <host/Pixels.h>

#include <bit>
#include <cstring>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

// The rgb32 swap below reads a pixel's bytes as one little-endian word.
static_assert(std::endian::native == std::endian::little);

namespace shared {

namespace {

// Red and blue swap places in each of so many rgb32 pixels, alpha 255;
// from and to may be the same pixels.
void SwapRedAndBlue(const uint8* from, uint8* to, int32 pixels)
{
	int32 x = 0;
#if defined(__wasm_simd128__)
	// Four pixels at a time in the page, where the loop below is not made
	// into vector moves by itself.
	const v128_t opaque = wasm_i32x4_splat(static_cast<int32>(0xff000000u));
	for (; x + 4 <= pixels; x += 4, from += 16, to += 16) {
		const v128_t four = wasm_v128_load(from);
		const v128_t swapped = wasm_i8x16_shuffle(four, four, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11,
			14, 13, 12, 15);
		wasm_v128_store(to, wasm_v128_or(swapped, opaque));
	}
#endif
	for (; x < pixels; x++, from += 4, to += 4) {
		uint32 pixel;
		std::memcpy(&pixel, from, 4);
		pixel = (pixel & 0x0000ff00u) | ((pixel >> 16) & 0xffu) | ((pixel & 0xffu) << 16) | 0xff000000u;
		std::memcpy(to, &pixel, 4);
	}
}

}  // namespace

void ToRgba(const BBitmap& raster, std::vector<uint8>* rgba)
{
	const int32 width = kits::WidthOf(raster);
	const int32 height = kits::HeightOf(raster);
	const color_space space = raster.ColorSpace();
	const size_t pixelSize = bytes_per_pixel_of(space);
	rgba->resize(static_cast<size_t>(width) * height * 4);
	uint8* out = rgba->data();
	for (int32 y = 0; y < height; y++) {
		const uint8* row = kits::RowOf(raster, y);
		if (space == B_RGB32) {
			// Blue, green, red, alpha in memory: red and blue swap places.
			SwapRedAndBlue(row, out, width);
			out += static_cast<size_t>(width) * 4;
			continue;
		}
		for (int32 x = 0; x < width; x++, row += pixelSize, out += 4) {
			rgb_color c = kits::UnpackPixel(row, space);
			out[0] = c.red;
			out[1] = c.green;
			out[2] = c.blue;
			out[3] = 255;
		}
	}
}

bool ToCanvasOrder(BBitmap* bitmap)
{
	if (bitmap->ColorSpace() != B_RGB32)
		return false;
	const int32 width = kits::WidthOf(*bitmap), height = kits::HeightOf(*bitmap);
	for (int32 y = 0; y < height; y++) {
		uint8* row = kits::RowOf(*bitmap, y);
		SwapRedAndBlue(row, row, width);
	}
	return true;
}

}  // namespace shared
