// SPDX-License-Identifier: MIT
#include "x11/PixelFormats.h"

#include <host/Pixels.h>

#include <X11/Xutil.h>

#include <cstring>
#include <vector>

namespace saverhost {

namespace {

// Turns pixels from the X server into the kits' bitmaps. ColorSpaceOfFormat chooses a colour space
// from the visual's class, depth and bits per pixel, and StoreImage fills a bitmap from an image
// in one of three ways. TrueColor rows that SameLayout finds identical are copied; pixels of
// indexed visuals up to 8 bits deep go through a table made once per image from the colour map;
// the rest are split by ChannelMask and packed again. No state is kept between calls.
bool IsIndexed(int visualClass)
{
	return visualClass == PseudoColor || visualClass == StaticColor || visualClass == GrayScale
		|| visualClass == StaticGray;
}

// Builds the value from bytes in the image's own byte order, so the host's does not matter: at 16
// bits, bytes 0x34 0x12 give 0x1234 when the image is LSBFirst.
unsigned long RawPixel(const XImage* image, int x, int y)
{
	const uint8* row = reinterpret_cast<const uint8*>(image->data)
		+ static_cast<size_t>(y) * image->bytes_per_line;
	const bool lsb = image->byte_order == LSBFirst;
	switch (image->bits_per_pixel) {
		case 8:
			return row[x];
		case 16: {
			const uint8* p = row + x * 2;
			return lsb ? (p[0] | p[1] << 8) : (p[1] | p[0] << 8);
		}
		case 24: {
			const uint8* p = row + x * 3;
			return lsb ? (p[0] | p[1] << 8 | p[2] << 16) : (p[2] | p[1] << 8 | p[0] << 16);
		}
		case 32: {
			const uint8* p = row + x * 4;
			// The top byte is widened before its shift: as an int, 0x80 or more would reach the
			// sign bit and spread into the upper half of a 64-bit long.
			return lsb ? (p[0] | p[1] << 8 | p[2] << 16 | static_cast<unsigned long>(p[3]) << 24)
				: (p[3] | p[2] << 8 | p[1] << 16 | static_cast<unsigned long>(p[0]) << 24);
		}
		default:
			return XGetPixel(const_cast<XImage*>(image), x, y);
	}
}

const char* ClassName(int visualClass)
{
	switch (visualClass) {
		case StaticGray: return "StaticGray";
		case GrayScale: return "GrayScale";
		case StaticColor: return "StaticColor";
		case PseudoColor: return "PseudoColor";
		case TrueColor: return "TrueColor";
		case DirectColor: return "DirectColor";
		default: return "unknown";
	}
}

}  // namespace

bool SameLayout(unsigned long redMask, unsigned long greenMask, unsigned long blueMask,
	int bitsPerPixel, bool lsbFirst, color_space space)
{
	// The kits' pixels of these spaces have their low byte first in memory, so an image with its
	// high byte first needs converting whatever its masks.
	if (!lsbFirst)
		return false;
	switch (space) {
		case B_RGB32:
			return bitsPerPixel == 32 && redMask == 0xff0000 && greenMask == 0xff00 && blueMask == 0xff;
		case B_RGB16:
			return bitsPerPixel == 16 && redMask == 0xf800 && greenMask == 0x7e0 && blueMask == 0x1f;
		case B_RGB15:
			return bitsPerPixel == 16 && redMask == 0x7c00 && greenMask == 0x3e0 && blueMask == 0x1f;
		default:
			return false;
	}
}

ChannelMask::ChannelMask(unsigned long m) : mask(m)
{
	if (m == 0)
		return;
	while (((m >> shift) & 1) == 0)
		shift++;
	// The width test comes first, so a mask reaching the top bit never causes a shift by the whole
	// width of the type. 0x7e0 gives shift 5, bits 6.
	while (shift + bits < static_cast<int>(8 * sizeof(m)) && ((m >> (shift + bits)) & 1) != 0)
		bits++;
}

uint8 ChannelMask::Get(unsigned long pixel) const
{
	if (bits == 0)
		return 0;
	uint32 v = static_cast<uint32>((pixel & mask) >> shift);
	if (bits >= 8)
		return static_cast<uint8>(v >> (bits - 8));
	uint32 wide = 0;
	int filled = 0;
	// Repeats the channel until 8 bits are filled, then keeps the top 8, so full intensity becomes
	// 255. Five bits 10101 become 1010110101 and, less the last two, 10101101 (173).
	while (filled < 8) {
		wide = wide << bits | v;
		filled += bits;
	}
	return static_cast<uint8>(wide >> (filled - 8));
}

uint32 ChannelMask::Put(uint8 value) const
{
	if (bits == 0)
		return 0;
	// Wider channels get the value's top bits repeated below it: 255 in 10 bits is 0x3fc | 3 =
	// 0x3ff. Narrower ones drop low bits, so 173 in 5 bits is 10101 again, undoing Get.
	uint32 wide = bits >= 8 ? static_cast<uint32>(value) << (bits - 8) | (value >> (16 - bits))
		: static_cast<uint32>(value) >> (8 - bits);
	return wide << shift;
}

color_space ColorSpaceOfFormat(const ScreenFormat& format)
{
	const Visual* visual = format.visual;
	const int depth = format.depth, bitsPerPixel = format.bitsPerPixel;
	if (visual->c_class == PseudoColor && depth == 8)
		return B_CMAP8;
	if (visual->c_class == TrueColor && bitsPerPixel == 16 && depth == 15)
		return B_RGB15;
	if (visual->c_class == TrueColor && bitsPerPixel == 16 && depth == 16)
		return B_RGB16;
	// Depth is tested too, since 30-bit pixels also take 32 bits. Masks are not: a visual with red
	// and blue swapped still gets B_RGB32, and StoreImage converts it.
	if (visual->c_class == TrueColor && bitsPerPixel == 32 && depth == 24)
		return B_RGB32;
	if (visual->c_class == GrayScale || visual->c_class == StaticGray)
		return B_GRAY8;
	return B_RGB24;
}

std::string DescribeFormat(const ScreenFormat& format)
{
	return std::to_string(format.depth) + "-bit " + ClassName(format.visual->c_class);
}

namespace {

// An image's rows whose layout is the bitmap's, copied as they are.
void CopyRows(const XImage* image, BBitmap* bitmap, int32 dx, int32 dy)
{
	const color_space space = bitmap->ColorSpace();
	const size_t bpp = bytes_per_pixel_of(space);
	// The X pixel leaves the alpha byte undefined; screens are opaque. Set in
	// the same pass as the copy, a whole pixel at a time.
	const uint8 opaqueBytes[4] = {0, 0, 0, 255};
	// Going through bytes puts the 255 in each pixel's fourth byte on a host of either byte order.
	uint32 opaque;
	std::memcpy(&opaque, opaqueBytes, 4);
	for (int y = 0; y < image->height; y++) {
		uint8* out = static_cast<uint8*>(bitmap->Bits()) + static_cast<size_t>(dy + y) * bitmap->BytesPerRow()
			+ dx * bpp;
		const char* in = image->data + static_cast<size_t>(y) * image->bytes_per_line;
		if (space != B_RGB32) {
			std::memcpy(out, in, static_cast<size_t>(image->width) * bpp);
			continue;
		}
		for (int x = 0; x < image->width; x++) {
			uint32 pixel;
			std::memcpy(&pixel, in + x * 4, 4);
			pixel |= opaque;
			std::memcpy(out + x * 4, &pixel, 4);
		}
	}
}

// What each pixel of an indexed visual of up to 8 bits becomes in the
// colour space, packed; empty for other visuals.
std::vector<uint8> PackedColormap(Display* display, const ScreenFormat& format, color_space space)
{
	std::vector<uint8> packed;
	if (!IsIndexed(format.visual->c_class) || format.depth > 8)
		return packed;
	const size_t bpp = bytes_per_pixel_of(space);
	const int count = 1 << format.depth;
	std::vector<XColor> cells(count);
	for (int i = 0; i < count; i++)
		cells[i].pixel = static_cast<unsigned long>(i);
	XQueryColors(display, format.colormap, cells.data(), count);
	packed.resize(count * bpp);
	for (int i = 0; i < count; i++) {
		// X colours have 16 bits per channel; the high byte is the 8-bit value.
		const rgb_color color = {static_cast<uint8>(cells[i].red >> 8), static_cast<uint8>(cells[i].green >> 8),
			static_cast<uint8>(cells[i].blue >> 8), 255};
		kits::PackPixel(color, space, &packed[i * bpp]);
	}
	return packed;
}

}  // namespace

void StoreImage(Display* display, const XImage* image, const ScreenFormat& format, BBitmap* bitmap, int32 dx,
	int32 dy)
{
	const color_space space = bitmap->ColorSpace();
	const Visual* visual = format.visual;
	// Nothing below clips: the image placed at (dx, dy) must fit inside the bitmap, as the part
	// ReadDrawable passes does.
	if (visual->c_class == TrueColor
		&& SameLayout(visual->red_mask, visual->green_mask, visual->blue_mask, image->bits_per_pixel,
			image->byte_order == LSBFirst, space)) {
		CopyRows(image, bitmap, dx, dy);
		return;
	}
	const size_t bpp = bytes_per_pixel_of(space);
	const std::vector<uint8> packed = PackedColormap(display, format, space);
	const size_t colors = packed.size() / bpp;
	const ChannelMask red(visual->red_mask), green(visual->green_mask), blue(visual->blue_mask);
	for (int y = 0; y < image->height; y++) {
		uint8* row = static_cast<uint8*>(bitmap->Bits()) + static_cast<size_t>(dy + y) * bitmap->BytesPerRow();
		for (int x = 0; x < image->width; x++) {
			const unsigned long pixel = RawPixel(image, x, y);
			uint8* out = row + (dx + x) * bpp;
			if (colors > 0) {
				// The remainder keeps the index inside the table when a pixel has bits above the
				// depth: with 16 colours, 0x1f reads entry 15.
				std::memcpy(out, &packed[(pixel % colors) * bpp], bpp);
				continue;
			}
			rgb_color c = {red.Get(pixel), green.Get(pixel), blue.Get(pixel), 255};
			kits::PackPixel(c, space, out);
		}
	}
}

}  // namespace saverhost
