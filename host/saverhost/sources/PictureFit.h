// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_PICTURE_FIT_H
#define SAVERHOST_PICTURE_FIT_H

#include "core/Size.h"

#include <Bitmap.h>

#include <memory>

namespace saverhost {

// The size of a picture scaled to fit a frame with its aspect kept: as
// large as fits, up or down, and at least one pixel each way.
Size FittedSize(Size picture, Size frame);

// A B_RGB32 picture scaled to fit a frame of the size, centred on black,
// its aspect kept: averaged over the pixels each one covers when it
// shrinks, smoothly interpolated when it grows. A picture that fits exactly
// is copied as it is. Ends the command when there is no memory for it.
std::unique_ptr<BBitmap> FitPicture(const BBitmap& picture, Size frame);

}  // namespace saverhost

#endif
