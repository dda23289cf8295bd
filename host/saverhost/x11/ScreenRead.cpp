// SPDX-License-Identifier: MIT
#include "core/Failure.h"

#include "x11/ScreenRead.h"

#include "core/Size.h"

#include "x11/CursorImage.h"
#include "x11/ErrorTrap.h"
#include "x11/Monitors.h"
#include "x11/PixelFormats.h"
#include "x11/ShmImage.h"

#include <host/BitmapMemory.h>
#include <host/Pixels.h>

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <optional>

namespace saverhost {

namespace {

X11Picture PictureOf(std::unique_ptr<BBitmap> bitmap, const ScreenFormat& format)
{
	X11Picture picture;
	picture.pixels = std::move(bitmap);
	picture.visual = DescribeFormat(format);
	return picture;
}

// Pixels read through shared memory (MIT-SHM) when the server offers it:
// they skip the socket, which a screenful takes a while to go through.
// Any refusal leaves the plain read to the caller.
class ShmScreenRead {
public:
	~ShmScreenRead() { Detach(); }

	bool Read(Display* display, Drawable drawable, const ScreenFormat& format, int x, int y, int width,
		int height)
	{
		fDisplay = display;
		// Its pages are faulted in while the server writes them: far cheaper
		// than the server faulting them one by one.
		fImage = AttachShmImage(display, format, width, height, nullptr);
		fAttached = fImage.has_value();
		if (!fAttached)
			return false;
		bool read;
		{
			// A refusal here is no error of the caller's: the plain read comes
			// next.
			ErrorTrap trap(display);
			read = XShmGetImage(display, drawable, fImage->image, x, y, AllPlanes) && !trap.Caught();
		}
		Detach();
		return read;
	}

	// Only after a read that made it.
	const ShmImage& Image() const { return *fImage; }

private:
	// The server is done with the segment once the read is.
	void Detach()
	{
		if (!fAttached)
			return;
		ErrorTrap trap(fDisplay);
		XShmDetach(fDisplay, fImage->info.get());
		fAttached = false;
	}

	Display* fDisplay = nullptr;
	std::optional<ShmImage> fImage;
	bool fAttached = false;
};

// The picture left where the server read it, when the image's layout is
// the kits' one for the space; null otherwise.
std::unique_ptr<BBitmap> PictureInPlace(const ShmImage& shared, const Visual* visual, color_space space)
{
	if (visual->c_class != TrueColor)
		return nullptr;
	std::unique_ptr<BBitmap> bitmap = BitmapOverShmImage(shared, visual->red_mask, visual->green_mask,
		visual->blue_mask, space);
	if (bitmap && space == B_RGB32) {
		// The X pixel leaves the alpha byte undefined; screens are opaque.
		uint8* bits = static_cast<uint8*>(bitmap->Bits());
		const int32 width = kits::WidthOf(*bitmap), height = kits::HeightOf(*bitmap);
		const size_t stride = bitmap->BytesPerRow();
		for (int32 y = 0; y < height; y++) {
			uint8* row = bits + static_cast<size_t>(y) * stride;
			for (int32 x = 0; x < width; x++)
				row[x * 4 + 3] = 255;
		}
	}
	return bitmap;
}

// The part of an area that lies inside a drawable of this size.
struct Inside {
	int left, top, right, bottom;
	bool whole;  // the area lies wholly inside: the read writes it whole
	bool Empty() const { return right <= left || bottom <= top; }
};

Inside PartInside(const XRectangle& area, unsigned int width, unsigned int height)
{
	Inside part;
	part.left = std::max<int>(area.x, 0);
	part.top = std::max<int>(area.y, 0);
	part.right = std::min<int>(area.x + area.width, static_cast<int>(width));
	part.bottom = std::min<int>(area.y + area.height, static_cast<int>(height));
	part.whole = part.left == area.x && part.top == area.y && part.right - part.left == area.width
		&& part.bottom - part.top == area.height;
	return part;
}

// A bitmap for the area, opaque black where the read will not write.
std::unique_ptr<BBitmap> PictureBitmap(const XRectangle& area, color_space space, bool whole)
{
	if (!WithinSizeLimits(area.width, area.height))
		FailDisplay("a screen of " + std::to_string(area.width) + "x" + std::to_string(area.height)
			+ ": too many pixels (" + SizeLimitsText() + ")");
	std::unique_ptr<BBitmap> bitmap;
	{
		std::optional<kits::BitmapMemoryScope> unzeroed;
		if (whole)
			unzeroed.emplace(kits::UnzeroedBitmapMemory());
		bitmap = std::make_unique<BBitmap>(BRect(0, 0, area.width - 1, area.height - 1), space);
	}
	if (bitmap->InitCheck() != B_OK || bitmap->Bits() == nullptr)
		FailOutOfMemory("out of memory for a picture of the screen of " + std::to_string(area.width) + "x"
			+ std::to_string(area.height));
	if (space == B_RGB32 && !whole) {
		uint8* bits = static_cast<uint8*>(bitmap->Bits());
		const int32 length = bitmap->BitsLength();
		for (int32 i = 3; i < length; i += 4)
			bits[i] = 255;
	}
	return bitmap;
}

}  // namespace

X11Picture ReadDrawable(Display* display, Drawable drawable, const XRectangle& area, const ScreenFormat& format)
{
	Window root;
	int x, y;
	unsigned int width, height, border, drawableDepth;
	ErrorTrap trap(display);
	if (!XGetGeometry(display, drawable, &root, &x, &y, &width, &height, &border, &drawableDepth)
		|| trap.Caught())
		FailDisplay("the X drawable to read is gone");
	if (area.width == 0 || area.height == 0)
		FailDisplay("nothing to read: the area is empty");

	const color_space space = ColorSpaceOfFormat(format);
	const Inside part = PartInside(area, width, height);
	const int partWidth = part.right - part.left, partHeight = part.bottom - part.top;
	ShmScreenRead shared;
	const bool readShared
		= !part.Empty() && shared.Read(display, drawable, format, part.left, part.top, partWidth, partHeight);
	if (readShared && part.whole) {
		if (std::unique_ptr<BBitmap> inPlace = PictureInPlace(shared.Image(), format.visual, space)) {
			X11Picture picture = PictureOf(std::move(inPlace), format);
			picture.segment = shared.Image().memory;
			return picture;
		}
	}

	std::unique_ptr<BBitmap> bitmap = PictureBitmap(area, space, part.whole);
	const int32 dx = part.left - area.x, dy = part.top - area.y;
	if (readShared) {
		StoreImage(display, shared.Image().image, format, bitmap.get(), dx, dy);
	} else if (!part.Empty()) {
		XImage* image = XGetImage(display, drawable, part.left, part.top, partWidth, partHeight, AllPlanes,
			ZPixmap);
		if (image == nullptr || trap.Caught()) {
			if (image != nullptr)
				XDestroyImage(image);
			FailDisplay("the X server would not hand out the screen's pixels");
		}
		StoreImage(display, image, format, bitmap.get(), dx, dy);
		XDestroyImage(image);
	}
	return PictureOf(std::move(bitmap), format);
}

X11Picture CaptureArea(Display* display, const XRectangle& area)
{
	return ReadDrawable(display, DefaultRootWindow(display), area, DefaultScreenFormat(display));
}

X11Picture CaptureScreen(Display* display)
{
	return CaptureScreen(display, PrimaryMonitor(display));
}

X11Picture CaptureScreen(Display* display, const XRectangle& monitor)
{
	X11Picture picture = CaptureArea(display, monitor);
	picture.cursor = ReadCursor(display, monitor);
	return picture;
}

}  // namespace saverhost
