// SPDX-License-Identifier: MIT
#ifndef SHARED_LIMITS_H
#define SHARED_LIMITS_H

#include <SupportDefs.h>

namespace shared {

// The largest screen or view side saverhost and the page take, in pixels.
const int32 kMaxSide = 16384;

// The most pixels a screen or view may have in all, whatever it comes from:
// twice the largest display made today each way (a 16384x4096 screen, or
// 8192x8192). A small file or one option can claim far more.
const int64 kMaxPixels = int64(8192) * 8192;

// Whether a screen or view of this size is within both limits.
inline bool WithinSizeLimits(int64 width, int64 height)
{
	return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// The limits as the messages state them.
inline const char* SizeLimitsText()
{
	return "at most 16384 each way and 8192x8192 pixels in all";
}

}  // namespace shared

#endif
