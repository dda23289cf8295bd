// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_PIXEL_FORMATS_H
#define SAVERHOST_X11_PIXEL_FORMATS_H

#include "x11/ScreenFormat.h"

#include <Bitmap.h>
#include <GraphicsDefs.h>

#include <X11/Xlib.h>

#include <string>

namespace saverhost {

// The colour space that shows a format's pixels unchanged: 8-bit PseudoColor
// B_CMAP8 (the colour map mapped to the system palette), 15-bit TrueColor
// B_RGB15, 16-bit B_RGB16, 24-bit at 32 bits per pixel B_RGB32. Every other
// format has no such space; its pictures come as B_GRAY8 (grey visuals) or
// B_RGB24, which a saver may refuse.
color_space ColorSpaceOfFormat(const ScreenFormat& format);

// One channel of a TrueColor pixel, by its mask: read out as 8 bits (a
// narrower channel widened by repeating its bits, as the kits widen 5- and
// 6-bit channels) and packed back from 8 bits.
struct ChannelMask {
	unsigned long mask = 0;
	int shift = 0;
	int bits = 0;

	explicit ChannelMask(unsigned long m);
	uint8 Get(unsigned long pixel) const;
	uint32 Put(uint8 value) const;
};

// Whether TrueColor pixels of these masks, bits per pixel and byte order
// are byte for byte the kits' pixels of the colour space (then rows are
// copied as they are).
bool SameLayout(unsigned long redMask, unsigned long greenMask, unsigned long blueMask,
	int bitsPerPixel, bool lsbFirst, color_space space);

// "8-bit PseudoColor", "30-bit TrueColor", ...
std::string DescribeFormat(const ScreenFormat& format);

// Copies an image of a drawable of this format into the bitmap at (dx, dy):
// raw rows where the layouts agree, else pixel by pixel through the visual's
// colours. Screens are opaque: B_RGB32's alpha is set.
void StoreImage(Display* display, const XImage* image, const ScreenFormat& format, BBitmap* bitmap, int32 dx,
	int32 dy);

}  // namespace saverhost

#endif
