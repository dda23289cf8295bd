// SPDX-License-Identifier: MIT
#include <GraphicsDefs.h>

// Defines the stock fill patterns and tells how many bytes a pixel takes in a colour space, with 0
// for a space the switch does not list.
const pattern B_SOLID_HIGH = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
const pattern B_MIXED_COLORS = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};
const pattern B_SOLID_LOW = {{0, 0, 0, 0, 0, 0, 0, 0}};

size_t bytes_per_pixel_of(color_space space)
{
	switch (space) {
		case B_CMAP8:
		case B_GRAY8:
			return 1;
		case B_RGB15:
		case B_RGB16:
			return 2;
		case B_RGB24:
			return 3;
		case B_RGB32:
		case B_RGBA32:
			return 4;
		default:
			return 0;
	}
}
