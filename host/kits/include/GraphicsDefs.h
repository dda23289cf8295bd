// SPDX-License-Identifier: MIT
#ifndef _GRAPHICS_DEFS_H
#define _GRAPHICS_DEFS_H

#include <SupportDefs.h>

struct rgb_color {
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;

	bool operator==(const rgb_color& c) const
	{
		return red == c.red && green == c.green && blue == c.blue && alpha == c.alpha;
	}
	bool operator!=(const rgb_color& c) const { return !(*this == c); }
};

struct color_map {
	int32 id;
	rgb_color color_list[256];
	uint8 inversion_map[256];
	uint8 index_map[32768];
};

// Pixel layouts in memory (little-endian):
//   B_RGB32  bytes blue, green, red, alpha (0xAARRGGBB as a uint32)
//   B_RGB24  bytes blue, green, red
//   B_RGB16  5-6-5, red in the high bits
//   B_RGB15  x-5-5-5, red in the high bits
//   B_CMAP8  index into the system palette; B_TRANSPARENT_MAGIC_CMAP8 is transparent
//   B_GRAY8  one byte of grey
enum color_space {
	B_NO_COLOR_SPACE = 0x0000,
	B_RGB24 = 0x0003,
	B_CMAP8 = 0x0004,
	B_RGB16 = 0x0005,
	B_RGB32 = 0x0008,
	B_GRAY8 = 0x0002,
	B_RGB15 = 0x0010,
	B_RGBA32 = 0x2008,
};

enum drawing_mode {
	B_OP_COPY = 0,
	B_OP_OVER = 1,
	B_OP_ERASE,
	B_OP_INVERT,
	B_OP_ADD,
	B_OP_SUBTRACT,
	B_OP_BLEND,
	B_OP_MIN,
	B_OP_MAX,
	B_OP_SELECT,
	B_OP_ALPHA,
};

struct pattern {
	uint8 data[8];
};

extern const pattern B_SOLID_HIGH;
extern const pattern B_MIXED_COLORS;
extern const pattern B_SOLID_LOW;

const uint8 B_TRANSPARENT_MAGIC_CMAP8 = 0xff;
const uint32 B_TRANSPARENT_MAGIC_RGBA32 = 0x00777477;
const rgb_color B_TRANSPARENT_COLOR = {0x77, 0x74, 0x77, 0x00};

// Bytes per pixel of a colour space, 0 for an unknown one.
size_t bytes_per_pixel_of(color_space space);

#endif
