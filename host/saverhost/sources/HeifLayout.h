// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_HEIF_LAYOUT_H
#define SAVERHOST_HEIF_LAYOUT_H

// What a HEIF or AVIF file's boxes say libheif would decode for its primary
// picture, read before libheif decodes anything: the size of the picture
// before it is cropped or turned, and for a grid its tiles. libheif (1.15)
// checks the size it shows, after a crop, which a file of a few kilobytes
// can make small while the grid behind it is 16384x16384.

#include <SupportDefs.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace saverhost {

struct HeifLayout {
	std::string kind;             // the primary item's type: "hvc1", "av01", "grid", ...
	uint32 width = 0, height = 0;  // its ispe: what is decoded, before a crop or a turn
	// A grid: its tiles, rows by columns of one size, and the picture they
	// are laid into.
	uint32 rows = 0, columns = 0, tiles = 0;
	uint32 tileWidth = 0, tileHeight = 0;
	uint32 outputWidth = 0, outputHeight = 0;
	// What the codec's own headers say it decodes (the largest tile's, for a
	// grid), and the size the boxes claim for it; 0 where they do not say.
	uint32 codedWidth = 0, codedHeight = 0;
	uint32 claimedWidth = 0, claimedHeight = 0;
};

// The layout of the primary picture; a Failure (bad input) when the boxes
// do not tell it, or tell something libheif must not be asked to decode.
HeifLayout ReadHeifLayout(const uint8* data, size_t size);

// Ends the command unless what the layout would decode is within the
// picture limits: the picture before its crop, a grid's output, its tiles
// (each, and together no more than the output and one row and column), and
// what the codec's headers say it decodes, no larger than its boxes claim.
void CheckHeifLayout(const HeifLayout& layout);

}  // namespace saverhost

#endif
