// SPDX-License-Identifier: MIT
#ifndef QK_WEB_RGBA_H
#define QK_WEB_RGBA_H

#include <Bitmap.h>

#include <vector>

namespace web {

// A view's pixels as RGBA bytes, row by row without padding: rgb32 bytes
// moved, the other colour spaces through the kits' pixel conversion, as
// saverhost's PNG files have them; alpha always opaque.
void ToRgba(const BBitmap& raster, std::vector<uint8>* rgba);

}  // namespace web

#endif
