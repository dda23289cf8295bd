// SPDX-License-Identifier: MIT
#include "x11/CursorImage.h"

#include <host/Pixels.h>

#include <X11/extensions/Xfixes.h>

#include <algorithm>

namespace saverhost {

// Fetches the cursor's image through XFixes, converts it to straight alpha in a B_RGBA32 bitmap
// and shifts its position to the area's origin. An image without width or height gives null too,
// but only after XFree has released it.
std::unique_ptr<kits::Cursor> ReadCursor(Display* display, const XRectangle& area)
{
	int event, error;
	if (!XFixesQueryExtension(display, &event, &error))
		return nullptr;
	XFixesCursorImage* image = XFixesGetCursorImage(display);
	if (image == nullptr)
		return nullptr;
	auto cursor = std::make_unique<kits::Cursor>();
	if (image->width > 0 && image->height > 0) {
		cursor->image = std::make_unique<BBitmap>(
			BRect(0, 0, image->width - 1, image->height - 1), B_RGBA32);
		for (int y = 0; y < image->height; y++) {
			for (int x = 0; x < image->width; x++) {
				// Premultiplied 0xAARRGGBB in the low 32 bits of a long.
				uint32 argb = static_cast<uint32>(image->pixels[y * image->width + x]);
				uint32 a = argb >> 24;
				// Adding a / 2 rounds to nearest: v 64 at a 128 gives (16320 + 64) / 128 = 128.
				// Zero alpha would divide by zero, and a colour above its alpha would pass 255.
				auto unmultiply = [a](uint32 v) {
					return static_cast<uint8>(a == 0 ? 0 : std::min<uint32>(255, (v * 255 + a / 2) / a));
				};
				rgb_color c = {unmultiply((argb >> 16) & 255), unmultiply((argb >> 8) & 255),
					unmultiply(argb & 255), static_cast<uint8>(a)};
				kits::SetPixelAt(*cursor->image, x, y, c);
			}
		}
	}
	cursor->hotSpot = BPoint(image->xhot, image->yhot);
	cursor->position = BPoint(image->x - area.x, image->y - area.y);
	XFree(image);
	if (!cursor->image)
		return nullptr;
	return cursor;
}

}  // namespace saverhost
