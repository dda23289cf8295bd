// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_SIZE_H
#define SAVERHOST_SIZE_H

#include <Bitmap.h>
#include <SupportDefs.h>
#include <host/Pixels.h>
#include <shared/Limits.h>

#include <string>

namespace saverhost {

// A size in pixels: of a screen, a view, a window.
struct Size {
	int32 width;
	int32 height;
};

// A point of the screen, such as where the pointer is.
struct ScreenPoint {
	int32 x = 0, y = 0;
};

// A part of the screen, such as one monitor's.
struct ScreenArea {
	int32 x = 0, y = 0;
	int32 width = 0, height = 0;
};

using shared::kMaxPixels;
using shared::kMaxSide;
using shared::SizeLimitsText;
using shared::WithinSizeLimits;

inline Size SizeOf(const BBitmap& bitmap)
{
	return {kits::WidthOf(bitmap), kits::HeightOf(bitmap)};
}

// "WxH", as the command line writes a size.
inline std::string SizeText(Size size)
{
	return std::to_string(size.width) + "x" + std::to_string(size.height);
}

}  // namespace saverhost

#endif
