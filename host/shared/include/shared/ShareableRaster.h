// SPDX-License-Identifier: MIT
#ifndef SHARED_SHAREABLE_RASTER_H
#define SHARED_SHAREABLE_RASTER_H

#include <Bitmap.h>

#include <memory>

namespace shared {

// A view's raster whose pixels a saver's work bitmap may lie over
// (host/ShownFrame.h), as the view's shared image does under X11: every
// bitmap over the block holds it, and it goes with the last of them. Null
// when there is no memory for it.
std::unique_ptr<BBitmap> MakeShareableRaster(BRect bounds, color_space space);

}  // namespace shared

#endif
