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

}  // namespace shared

#endif
