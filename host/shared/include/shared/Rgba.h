// SPDX-License-Identifier: MIT
#ifndef SHARED_RGBA_H
#define SHARED_RGBA_H

#include <Bitmap.h>

#include <vector>

namespace shared {

// A view's pixels as RGBA bytes, row by row without padding: rgb32 bytes
// moved, the other colour spaces through the kits' pixel conversion, as
// saverhost's PNG files have them; alpha always opaque.
void ToRgba(const BBitmap& raster, std::vector<uint8>* rgba);

// An rgb32 bitmap's pixels put in place in a canvas's byte order: red,
// green, blue, then alpha 255. The kits still take it for B_RGB32 (blue
// first): drawing that only moves whole pixels keeps the order, so a view
// drawn from it holds RGBA bytes a canvas takes as they are. False, with
// nothing changed, for another colour space.
bool ToCanvasOrder(BBitmap* bitmap);

}  // namespace shared

#endif
