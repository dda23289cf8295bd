// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_COLOR_QUANTIZER_H
#define SAVERHOST_COLOR_QUANTIZER_H

#include <Bitmap.h>
#include <GraphicsDefs.h>

#include <vector>

namespace saverhost {

// A palette of at most 256 colours chosen for one picture by median cut
// (each cut where it leaves the least squared error), with a lookup table
// from every 5-5-5 colour to its nearest palette entry. No dithering, so a
// colour always maps to the same index and still areas stay still.
class ColorQuantizer {
public:
	explicit ColorQuantizer(const BBitmap& picture);

	// The palette; a picture with few colours gets fewer entries.
	const std::vector<rgb_color>& Colors() const { return fColors; }

	uint8 IndexOf(rgb_color color) const
	{
		return fLookup[(color.red >> 3) << 10 | (color.green >> 3) << 5 | color.blue >> 3];
	}

private:
	std::vector<rgb_color> fColors;
	std::vector<uint8> fLookup;
};

}  // namespace saverhost

#endif
