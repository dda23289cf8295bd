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

// Ends the command when a picture of this size cannot be taken; checked
// before anything is allocated for it (the one limit of every screen and
// view, see Size.h): a small file can claim far more.
inline void CheckPictureSize(uint64 width, uint64 height)
{
	if (width == 0 || height == 0)
		FailBadInput("empty image (" + std::to_string(width) + "x" + std::to_string(height) + ")");
	if (width > uint64(kMaxSide) || height > uint64(kMaxSide) || !WithinSizeLimits(int64(width), int64(height)))
		FailBadInput("image too large (" + std::to_string(width) + "x" + std::to_string(height) + "; "
			+ SizeLimitsText() + ")");
}

// A B_RGB32 bitmap for a picture of a checked size; ends the command when
// there is no memory for it.
inline std::unique_ptr<BBitmap> MakePictureBitmap(int32 width, int32 height)
{
	auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, width - 1.0f, height - 1.0f), B_RGB32);
	if (!bitmap->IsValid() || bitmap->Bits() == NULL)
		FailBitmap("", "a " + SizeText({width, height}) + " image");
	return bitmap;
}

}  // namespace saverhost

#endif
