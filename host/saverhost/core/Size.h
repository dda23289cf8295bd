#ifndef SAVERHOST_SIZE_H
#define SAVERHOST_SIZE_H

#include <Bitmap.h>
#include <SupportDefs.h>
#include <host/Pixels.h>

#include <string>

namespace saverhost {

// A size in pixels: of a screen, a view, a window.
struct Size {
	int32 width;
	int32 height;
};

// The largest screen or view side saverhost and the page take, in pixels.
const int32 kMaxSide = 16384;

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
