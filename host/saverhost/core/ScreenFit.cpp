// SPDX-License-Identifier: MIT
#include "core/ScreenFit.h"

#include "core/Failure.h"
#include "core/OutOfMemory.h"

#include <host/BitmapMemory.h>
#include <host/Pixels.h>

namespace saverhost {

// Makes the bitmap a screen needs from a picture, changing either its colour space or its size.
// Both ways allocate a bitmap at the origin, check it, and let the kits copy the pixels.
std::unique_ptr<BBitmap> ConvertScreen(const BBitmap& picture, color_space space, const std::string& what,
	const std::string& source)
{
	std::unique_ptr<BBitmap> screen;
	{
		// Written whole by the conversion.
		kits::BitmapMemoryScope unzeroed(kits::UnzeroedBitmapMemory());
		screen = std::make_unique<BBitmap>(picture.Bounds().OffsetToCopy(0, 0), space);
	}
	if (screen->InitCheck() != B_OK || screen->Bits() == nullptr)
		FailBitmap(source, what);
	kits::ConvertBitmap(picture, *screen);
	return screen;
}

std::unique_ptr<BBitmap> FitScreen(const BBitmap& picture, Size size)
{
	auto screen = std::make_unique<BBitmap>(BRect(0, 0, size.width - 1, size.height - 1),
		picture.ColorSpace());
	if (screen->InitCheck() != B_OK || screen->Bits() == nullptr)
		FailBitmap("", "a screen of " + SizeText(size));
	if (picture.ColorSpace() == B_RGB32) {
		// Black where the picture does not reach is opaque, as the rest.
		uint8* bits = static_cast<uint8*>(screen->Bits());
		const int32 length = screen->BitsLength();
		// Alpha is the last of each pixel's four bytes: offsets 3, 7, 11 and so on.
		for (int32 i = 3; i < length; i += 4)
			bits[i] = 255;
	}
	// Must follow the alpha fill, which would otherwise overwrite the copied pixels' alpha.
	kits::ConvertBitmap(picture, *screen);
	return screen;
}

std::unique_ptr<BBitmap> FitScreen(std::unique_ptr<BBitmap> picture, Size size)
{
	const BRect bounds = picture->Bounds();
	// IntegerWidth is one less than the pixel count: bounds 0 to 639 give 639 + 1 = 640. A picture
	// of the right size away from the origin is still copied.
	if (bounds.left == 0 && bounds.top == 0 && bounds.IntegerWidth() + 1 == size.width
		&& bounds.IntegerHeight() + 1 == size.height)
		return picture;
	return FitScreen(*picture, size);
}

}  // namespace saverhost
