// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_PICTURE_LIMITS_H
#define SAVERHOST_PICTURE_LIMITS_H

#include "core/Failure.h"
#include "core/OutOfMemory.h"
#include "core/Size.h"

#include <Bitmap.h>
#include <SupportDefs.h>

#include <memory>
#include <string>

namespace saverhost {

// A picture's own size is checked against these before anything is
// allocated for it: a screen is at most kMaxSide pixels each way, and no
// display has more than 8192x8192 pixels. A small file can claim far more.
const uint64 kMaxPicturePixels = uint64(8192) * 8192;

// Ends the command when a picture of this size cannot be taken.
inline void CheckPictureSize(uint64 width, uint64 height)
{
	if (width == 0 || height == 0)
		FailBadInput("empty image (" + std::to_string(width) + "x" + std::to_string(height) + ")");
	if (width > uint64(kMaxSide) || height > uint64(kMaxSide) || width * height > kMaxPicturePixels)
		FailBadInput("image too large (" + std::to_string(width) + "x" + std::to_string(height) + "; at most "
			+ std::to_string(kMaxSide) + " each way and 8192x8192 pixels in all)");
}

// A B_RGB32 bitmap for a picture of a checked size; ends the command when
// there is no memory for it.
inline std::unique_ptr<BBitmap> MakePictureBitmap(int32 width, int32 height)
{
	auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, width - 1.0f, height - 1.0f), B_RGB32);
	if (!bitmap->IsValid() || bitmap->Bits() == NULL)
		FailBadInput(BitmapFailure("a " + SizeText({width, height}) + " image"));
	return bitmap;
}

}  // namespace saverhost

#endif
