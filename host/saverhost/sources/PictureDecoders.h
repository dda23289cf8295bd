// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_PICTURE_DECODERS_H
#define SAVERHOST_PICTURE_DECODERS_H

// One decoder per kind of picture held in memory, for PictureFile. Each
// reads the picture's size first, checks it (CheckPictureSize) before it
// allocates anything for the pixels, and gives an upright B_RGB32 bitmap
// with transparency composited on black; each ends the command with a
// Failure whose message is the reason alone ("truncated image data").

#include "core/Size.h"

#include <Bitmap.h>
#include <SupportDefs.h>

#include <cstddef>
#include <memory>
#include <optional>

namespace saverhost {

// A picture may be decoded smaller when it is to be scaled to fit
// fitInto: by a whole factor of at most maxFactor, and never below the size
// it is scaled to. 1 when it may not.
int32 ShrinkFactor(Size picture, std::optional<Size> fitInto, int32 maxFactor);

std::unique_ptr<BBitmap> DecodeJpeg(const uint8* data, size_t size, std::optional<Size> fitInto);
std::unique_ptr<BBitmap> DecodeWebp(const uint8* data, size_t size, std::optional<Size> fitInto);
std::unique_ptr<BBitmap> DecodeGif(const uint8* data, size_t size);
std::unique_ptr<BBitmap> DecodeHeif(const uint8* data, size_t size);

// Sets every pixel's alpha of a B_RGB32 bitmap to opaque.
void MakeOpaque(BBitmap& bitmap);

}  // namespace saverhost

#endif
