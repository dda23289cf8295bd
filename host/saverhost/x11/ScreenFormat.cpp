// SPDX-License-Identifier: MIT
#include "x11/ScreenFormat.h"

namespace saverhost {

namespace {

// Gathers what describes a drawable's pixels, from a window's attributes or the default screen,
// asking the display for the bits per pixel, which can exceed the depth.
int BitsPerPixelOfDepth(Display* display, int depth)
{
	int count = 0;
	XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
	int bpp = 0;
	for (int i = 0; i < count; i++) {
		if (formats[i].depth == depth)
			bpp = formats[i].bits_per_pixel;
	}
	// On failure the list is null and count stays 0, so the loop is skipped and the result is 0.
	if (formats != nullptr)
		XFree(formats);
	return bpp;
}

}  // namespace

ScreenFormat FormatOf(Display* display, const XWindowAttributes& attributes)
{
	return {attributes.visual, attributes.depth, BitsPerPixelOfDepth(display, attributes.depth),
		attributes.colormap};
}

ScreenFormat DefaultScreenFormat(Display* display)
{
	const int screen = DefaultScreen(display);
	const int depth = DefaultDepth(display, screen);
	return {DefaultVisual(display, screen), depth, BitsPerPixelOfDepth(display, depth),
		DefaultColormap(display, screen)};
}

}  // namespace saverhost
