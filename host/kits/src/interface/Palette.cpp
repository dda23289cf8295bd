// SPDX-License-Identifier: MIT
#include <InterfaceDefs.h>

#include <climits>

// The system palette: a 6x6x6 colour cube (indices 0-215, red slowest),
// then 39 greys from dark to light (216-254), then the transparent index.
static color_map make_system_colors()
{
	color_map map = {};
	static const uint8 steps[6] = {0, 51, 102, 153, 204, 255};
	for (int i = 0; i < 216; i++)
		map.color_list[i] = {steps[i / 36], steps[(i / 6) % 6], steps[i % 6], 255};
	for (int i = 0; i < 39; i++) {
		// Adding 20 rounds the division by 40: the greys run from 6 at i = 0 to 249 at i = 38,
		// leaving black and white to the cube.
		uint8 v = static_cast<uint8>(((i + 1) * 255 + 20) / 40);
		map.color_list[216 + i] = {v, v, v, 255};
	}
	map.color_list[B_TRANSPARENT_MAGIC_CMAP8] = {255, 255, 255, 0};

	// Nearest opaque colour for every 5-5-5 value.
	for (int rgb = 0; rgb < 32768; rgb++) {
		int r = (rgb >> 10) & 31, g = (rgb >> 5) & 31, b = rgb & 31;
		// Repeating the top bits in the low ones spreads 0-31 over the full 0-255: 31 gives 255
		// and 16 gives 132.
		r = r << 3 | r >> 2;
		g = g << 3 | g >> 2;
		b = b << 3 | b >> 2;
		int best = 0;
		int bestDistance = INT_MAX;
		for (int i = 0; i < 255; i++) {
			const rgb_color& c = map.color_list[i];
			int dr = c.red - r, dg = c.green - g, db = c.blue - b;
			int distance = dr * dr * 3 + dg * dg * 4 + db * db * 2;
			// On a tie the lower index stays.
			if (distance < bestDistance) {
				bestDistance = distance;
				best = i;
			}
		}
		map.index_map[rgb] = static_cast<uint8>(best);
	}
	// This must follow the loop above, as it looks up each inverted colour in index_map; the
	// complement of white is 0, which leads to black at index 0.
	for (int i = 0; i < 256; i++) {
		const rgb_color& c = map.color_list[i];
		int rgb = ((255 - c.red) >> 3) << 10 | ((255 - c.green) >> 3) << 5 | (255 - c.blue) >> 3;
		map.inversion_map[i] = map.index_map[rgb];
	}
	return map;
}

const color_map* system_colors()
{
	static const color_map map = make_system_colors();
	return &map;
}
