#include "x11/X11Capture.h"

#include "core/StopSignals.h"
#include "x11/ShmImage.h"
#include "x11/UncoveredArea.h"

#include <host/BitmapMemory.h>
#include <host/Pixels.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>


namespace saverhost {

namespace {

int gTrapDepth = 0;
int gTrappedCode = 0;

int TrapError(Display*, XErrorEvent* event)
{
	if (gTrappedCode == 0)
		gTrappedCode = event->error_code;
	return 0;
}

bool IsIndexed(int visualClass)
{
	return visualClass == PseudoColor || visualClass == StaticColor || visualClass == GrayScale
		|| visualClass == StaticGray;
}

unsigned long RawPixel(const XImage* image, int x, int y)
{
	const uint8* row = reinterpret_cast<const uint8*>(image->data)
		+ static_cast<size_t>(y) * image->bytes_per_line;
	const bool lsb = image->byte_order == LSBFirst;
	switch (image->bits_per_pixel) {
		case 8:
			return row[x];
		case 16: {
			const uint8* p = row + x * 2;
			return lsb ? (p[0] | p[1] << 8) : (p[1] | p[0] << 8);
		}
		case 24: {
			const uint8* p = row + x * 3;
			return lsb ? (p[0] | p[1] << 8 | p[2] << 16) : (p[2] | p[1] << 8 | p[0] << 16);
		}
		case 32: {
			const uint8* p = row + x * 4;
			return lsb ? (p[0] | p[1] << 8 | p[2] << 16 | static_cast<unsigned long>(p[3]) << 24)
				: (p[3] | p[2] << 8 | p[1] << 16 | static_cast<unsigned long>(p[0]) << 24);
		}
		default:
			return XGetPixel(const_cast<XImage*>(image), x, y);
	}
}

// Copies an image into the bitmap at (dx, dy): raw rows where the layouts
// agree, else pixel by pixel through the visual's colours.
void StoreImage(Display* display, const XImage* image, Visual* visual, int depth,
	Colormap colormap, BBitmap* bitmap, int32 dx, int32 dy)
{
	const color_space space = bitmap->ColorSpace();
	const size_t bpp = bytes_per_pixel_of(space);
	uint8* bits = static_cast<uint8*>(bitmap->Bits());
	auto target = [&](int x, int y) {
		return bits + static_cast<size_t>(dy + y) * bitmap->BytesPerRow() + (dx + x) * bpp;
	};

	if (visual->c_class == TrueColor
		&& SameLayout(visual->red_mask, visual->green_mask, visual->blue_mask, image->bits_per_pixel,
			image->byte_order == LSBFirst, space)) {
		// The X pixel leaves the alpha byte undefined; screens are opaque. Set
		// in the same pass as the copy, a whole pixel at a time.
		const uint8 opaqueBytes[4] = {0, 0, 0, 255};
		uint32 opaque;
		std::memcpy(&opaque, opaqueBytes, 4);
		for (int y = 0; y < image->height; y++) {
			uint8* out = target(0, y);
			const char* in = image->data + static_cast<size_t>(y) * image->bytes_per_line;
			if (space != B_RGB32) {
				std::memcpy(out, in, static_cast<size_t>(image->width) * bpp);
				continue;
			}
			for (int x = 0; x < image->width; x++) {
				uint32 pixel;
				std::memcpy(&pixel, in + x * 4, 4);
				pixel |= opaque;
				std::memcpy(out + x * 4, &pixel, 4);
			}
		}
		return;
	}

	// The colours of an indexed visual, and what each becomes in the bitmap.
	std::vector<rgb_color> colors;
	std::vector<uint8> packed;
	if (IsIndexed(visual->c_class) && depth <= 8) {
		int count = 1 << depth;
		std::vector<XColor> cells(count);
		for (int i = 0; i < count; i++)
			cells[i].pixel = static_cast<unsigned long>(i);
		XQueryColors(display, colormap, cells.data(), count);
		colors.resize(count);
		packed.resize(count * bpp);
		for (int i = 0; i < count; i++) {
			colors[i] = {static_cast<uint8>(cells[i].red >> 8), static_cast<uint8>(cells[i].green >> 8),
				static_cast<uint8>(cells[i].blue >> 8), 255};
			kits::PackPixel(colors[i], space, &packed[i * bpp]);
		}
	}
	const ChannelMask red(visual->red_mask), green(visual->green_mask), blue(visual->blue_mask);
	for (int y = 0; y < image->height; y++) {
		for (int x = 0; x < image->width; x++) {
			unsigned long pixel = RawPixel(image, x, y);
			uint8* out = target(x, y);
			if (!packed.empty()) {
				std::memcpy(out, &packed[(pixel % colors.size()) * bpp], bpp);
				continue;
			}
			rgb_color c = {red.Get(pixel), green.Get(pixel), blue.Get(pixel), 255};
			kits::PackPixel(c, space, out);
		}
	}
}

std::unique_ptr<kits::Cursor> ReadCursor(Display* display, const XRectangle& area)
{
	int event, error;
	if (!XFixesQueryExtension(display, &event, &error))
		return nullptr;
	XFixesCursorImage* image = XFixesGetCursorImage(display);
	if (image == NULL)
		return nullptr;
	auto cursor = std::make_unique<kits::Cursor>();
	if (image->width > 0 && image->height > 0) {
		cursor->image = std::make_unique<BBitmap>(
			BRect(0, 0, image->width - 1, image->height - 1), B_RGBA32);
		for (int y = 0; y < image->height; y++) {
			for (int x = 0; x < image->width; x++) {
				// Premultiplied 0xAARRGGBB in the low 32 bits of a long.
				uint32 argb = static_cast<uint32>(image->pixels[y * image->width + x]);
				uint32 a = argb >> 24;
				auto unmultiply = [a](uint32 v) {
					return static_cast<uint8>(a == 0 ? 0 : std::min<uint32>(255, (v * 255 + a / 2) / a));
				};
				rgb_color c = {unmultiply((argb >> 16) & 255), unmultiply((argb >> 8) & 255),
					unmultiply(argb & 255), static_cast<uint8>(a)};
				kits::SetPixelAt(*cursor->image, x, y, c);
			}
		}
	}
	cursor->hotSpot = BPoint(image->xhot, image->yhot);
	cursor->position = BPoint(image->x - area.x, image->y - area.y);
	XFree(image);
	if (!cursor->image)
		return nullptr;
	return cursor;
}

const char* ClassName(int visualClass)
{
	switch (visualClass) {
		case StaticGray: return "StaticGray";
		case GrayScale: return "GrayScale";
		case StaticColor: return "StaticColor";
		case PseudoColor: return "PseudoColor";
		case TrueColor: return "TrueColor";
		case DirectColor: return "DirectColor";
		default: return "unknown";
	}
}

}  // namespace

bool SameLayout(unsigned long redMask, unsigned long greenMask, unsigned long blueMask,
	int bitsPerPixel, bool lsbFirst, color_space space)
{
	if (!lsbFirst)
		return false;
	switch (space) {
		case B_RGB32:
			return bitsPerPixel == 32 && redMask == 0xff0000 && greenMask == 0xff00 && blueMask == 0xff;
		case B_RGB16:
			return bitsPerPixel == 16 && redMask == 0xf800 && greenMask == 0x7e0 && blueMask == 0x1f;
		case B_RGB15:
			return bitsPerPixel == 16 && redMask == 0x7c00 && greenMask == 0x3e0 && blueMask == 0x1f;
		default:
			return false;
	}
}

ChannelMask::ChannelMask(unsigned long m) : mask(m)
{
	if (m == 0)
		return;
	while (((m >> shift) & 1) == 0)
		shift++;
	while (shift + bits < static_cast<int>(8 * sizeof(m)) && ((m >> (shift + bits)) & 1) != 0)
		bits++;
}

uint8 ChannelMask::Get(unsigned long pixel) const
{
	if (bits == 0)
		return 0;
	uint32 v = static_cast<uint32>((pixel & mask) >> shift);
	if (bits >= 8)
		return static_cast<uint8>(v >> (bits - 8));
	uint32 wide = 0;
	int filled = 0;
	while (filled < 8) {
		wide = wide << bits | v;
		filled += bits;
	}
	return static_cast<uint8>(wide >> (filled - 8));
}

uint32 ChannelMask::Put(uint8 value) const
{
	if (bits == 0)
		return 0;
	uint32 wide = bits >= 8 ? static_cast<uint32>(value) << (bits - 8) | (value >> (16 - bits))
		: static_cast<uint32>(value) >> (8 - bits);
	return wide << shift;
}

int BitsPerPixelOfDepth(Display* display, int depth)
{
	int count = 0;
	XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
	int bpp = 0;
	for (int i = 0; i < count; i++) {
		if (formats[i].depth == depth)
			bpp = formats[i].bits_per_pixel;
	}
	if (formats != NULL)
		XFree(formats);
	return bpp;
}

X11ErrorTrap::X11ErrorTrap(Display* display) : fDisplay(display)
{
	XSync(fDisplay, False);
	if (gTrapDepth++ == 0)
		gTrappedCode = 0;
	fPrevious = XSetErrorHandler(TrapError);
}

X11ErrorTrap::~X11ErrorTrap()
{
	XSync(fDisplay, False);
	XSetErrorHandler(fPrevious);
	gTrapDepth--;
}

bool X11ErrorTrap::Caught()
{
	XSync(fDisplay, False);
	return gTrappedCode != 0;
}

int X11ErrorTrap::Code() const
{
	return gTrappedCode;
}

color_space ColorSpaceForVisual(const Visual* visual, int depth, int bitsPerPixel)
{
	if (visual->c_class == PseudoColor && depth == 8)
		return B_CMAP8;
	if (visual->c_class == TrueColor && bitsPerPixel == 16 && depth == 15)
		return B_RGB15;
	if (visual->c_class == TrueColor && bitsPerPixel == 16 && depth == 16)
		return B_RGB16;
	if (visual->c_class == TrueColor && bitsPerPixel == 32 && depth == 24)
		return B_RGB32;
	if (visual->c_class == GrayScale || visual->c_class == StaticGray)
		return B_GRAY8;
	return B_RGB24;
}

std::string DescribeVisual(const Visual* visual, int depth)
{
	return std::to_string(depth) + "-bit " + ClassName(visual->c_class);
}

XRectangle PrimaryMonitor(Display* display)
{
	Window root = DefaultRootWindow(display);
	XRectangle whole = {0, 0, static_cast<unsigned short>(DisplayWidth(display, DefaultScreen(display))),
		static_cast<unsigned short>(DisplayHeight(display, DefaultScreen(display)))};
	int event, error;
	if (!XRRQueryExtension(display, &event, &error))
		return whole;
	int count = 0;
	XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
	if (monitors == NULL)
		return whole;
	const XRRMonitorInfo* chosen = count > 0 ? &monitors[0] : NULL;
	for (int i = 0; i < count; i++) {
		if (monitors[i].primary) {
			chosen = &monitors[i];
			break;
		}
	}
	XRectangle rect = whole;
	if (chosen != NULL && chosen->width > 0 && chosen->height > 0) {
		// A monitor is inside the root; keep it there whatever the server says.
		int x = std::clamp(chosen->x, 0, whole.width - 1);
		int y = std::clamp(chosen->y, 0, whole.height - 1);
		rect = {static_cast<short>(x), static_cast<short>(y),
			static_cast<unsigned short>(std::min(chosen->width, whole.width - x)),
			static_cast<unsigned short>(std::min(chosen->height, whole.height - y))};
	}
	XRRFreeMonitors(monitors);
	return rect;
}

namespace {

bool Finish(std::unique_ptr<BBitmap> bitmap, const Visual* visual, int depth, X11Picture* picture)
{
	picture->pixels = std::move(bitmap);
	picture->cursor.reset();
	picture->visual = DescribeVisual(visual, depth);
	picture->segment.reset();
	return true;
}

bool gRefused = false;

int NoteRefusal(Display*, XErrorEvent*)
{
	gRefused = true;
	return 0;
}

// Pixels read through shared memory (MIT-SHM) when the server offers it:
// they skip the socket, which a screenful takes a while to go through.
// Any refusal leaves the plain read to the caller.
struct SharedImage {
	Display* display = NULL;
	ShmImage shm;
	bool attached = false;

	bool Read(Display* d, Drawable drawable, Visual* visual, int depth, int x, int y, int width,
		int height)
	{
		display = d;
		// Its pages are faulted in while the server writes them: far cheaper
		// than the server faulting them one by one.
		attached = AttachShmImage(d, visual, depth, width, height, nullptr, &shm);
		if (!attached)
			return false;
		// A handler of its own: a refusal here must not count as an error
		// of the caller's trap, since the plain read comes next.
		gRefused = false;
		auto previous = XSetErrorHandler(NoteRefusal);
		const bool read = XShmGetImage(d, drawable, shm.image, x, y, AllPlanes);
		XSync(d, False);
		XSetErrorHandler(previous);
		Detach();
		return read && !gRefused;
	}

	// The server is done with the segment once the read is.
	void Detach()
	{
		if (!attached)
			return;
		auto previous = XSetErrorHandler(NoteRefusal);
		XShmDetach(display, &shm.info);
		XSync(display, False);
		XSetErrorHandler(previous);
		attached = false;
	}

	~SharedImage()
	{
		Detach();
		DestroyShmImage(&shm);
	}
};

// The picture left where the server read it, when the image's layout is
// the kits' one for the space; null otherwise.
std::unique_ptr<BBitmap> PictureInPlace(const SharedImage& shared, Visual* visual,
	color_space space)
{
	if (visual->c_class != TrueColor)
		return nullptr;
	std::unique_ptr<BBitmap> bitmap = BitmapOverShmImage(shared.shm, visual->red_mask,
		visual->green_mask, visual->blue_mask, space);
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

}  // namespace

bool ReadDrawable(Display* display, Drawable drawable, const XRectangle& area, Visual* visual,
	int depth, Colormap colormap, X11Picture* picture, std::string* error)
{
	Window root;
	int x, y;
	unsigned int width, height, border, drawableDepth;
	X11ErrorTrap trap(display);
	if (!XGetGeometry(display, drawable, &root, &x, &y, &width, &height, &border, &drawableDepth)
		|| trap.Caught()) {
		*error = "the X drawable to read is gone";
		return false;
	}
	if (area.width == 0 || area.height == 0) {
		*error = "nothing to read: the area is empty";
		return false;
	}

	const int bitsPerPixel = BitsPerPixelOfDepth(display, depth);
	const color_space space = ColorSpaceForVisual(visual, depth, bitsPerPixel);
	// Only the part inside the drawable can be read.
	int left = std::max<int>(area.x, 0), top = std::max<int>(area.y, 0);
	int right = std::min<int>(area.x + area.width, static_cast<int>(width));
	int bottom = std::min<int>(area.y + area.height, static_cast<int>(height));
	// An area wholly inside is written whole by the read.
	const bool whole = left == area.x && top == area.y && right - left == area.width
		&& bottom - top == area.height;
	const bool inside = right > left && bottom > top;

	SharedImage shared;
	const bool readShared
		= inside && shared.Read(display, drawable, visual, depth, left, top, right - left, bottom - top);
	if (readShared && whole) {
		std::unique_ptr<BBitmap> inPlace = PictureInPlace(shared, visual, space);
		if (inPlace) {
			Finish(std::move(inPlace), visual, depth, picture);
			picture->segment = shared.shm.memory;
			return true;
		}
	}

	std::unique_ptr<BBitmap> bitmap;
	{
		std::optional<kits::BitmapMemoryScope> unzeroed;
		if (whole)
			unzeroed.emplace(kits::UnzeroedBitmapMemory());
		bitmap = std::make_unique<BBitmap>(BRect(0, 0, area.width - 1, area.height - 1), space);
	}
	if (bitmap->InitCheck() != B_OK || bitmap->Bits() == NULL) {
		*error = "not enough memory for a picture of the screen";
		return false;
	}
	if (space == B_RGB32 && !whole) {
		// Opaque black where the drawable does not reach.
		uint8* bits = static_cast<uint8*>(bitmap->Bits());
		const int32 length = bitmap->BitsLength();
		for (int32 i = 3; i < length; i += 4)
			bits[i] = 255;
	}

	if (readShared) {
		StoreImage(display, shared.shm.image, visual, depth, colormap, bitmap.get(), left - area.x,
			top - area.y);
		return Finish(std::move(bitmap), visual, depth, picture);
	}
	if (inside) {
		XImage* image = XGetImage(display, drawable, left, top, right - left, bottom - top,
			AllPlanes, ZPixmap);
		if (image == NULL || trap.Caught()) {
			if (image != NULL)
				XDestroyImage(image);
			*error = "the X server would not hand out the screen's pixels";
			return false;
		}
		StoreImage(display, image, visual, depth, colormap, bitmap.get(), left - area.x, top - area.y);
		XDestroyImage(image);
	}
	return Finish(std::move(bitmap), visual, depth, picture);
}

bool CaptureArea(Display* display, const XRectangle& area, X11Picture* picture, std::string* error)
{
	const int screen = DefaultScreen(display);
	return ReadDrawable(display, RootWindow(display, screen), area, DefaultVisual(display, screen),
		DefaultDepth(display, screen), DefaultColormap(display, screen), picture, error);
}

bool CaptureScreen(Display* display, X11Picture* picture, std::string* error)
{
	const XRectangle monitor = PrimaryMonitor(display);
	if (!CaptureArea(display, monitor, picture, error))
		return false;
	picture->cursor = ReadCursor(display, monitor);
	return true;
}

namespace {

// The pixmap xscreensaver leaves on a window (_SCREENSAVER_SCREENSHOT), or
// None.
Pixmap ScreenshotOf(Display* display, Window window)
{
	Atom property = XInternAtom(display, "_SCREENSAVER_SCREENSHOT", False);
	Atom type = None;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = NULL;
	Pixmap screenshot = None;
	if (XGetWindowProperty(display, window, property, 0, 1, False, XA_PIXMAP, &type, &format, &count,
			&after, &data) == Success && type == XA_PIXMAP && format == 32 && count == 1)
		screenshot = static_cast<Pixmap>(*reinterpret_cast<unsigned long*>(data));
	if (data != NULL)
		XFree(data);
	return screenshot;
}

// The most the windows under an unmapped one are given to paint themselves
// again.
const auto kUncoverSettle = std::chrono::milliseconds(150);

}  // namespace

ServerPicture::~ServerPicture()
{
	if (fPixmap != None && !DisplayLost()) {
		X11ErrorTrap trap(fDisplay);
		XFreePixmap(fDisplay, fPixmap);
		trap.Caught();
	}
}

bool ServerPicture::Keep(Display* display, Drawable source, const XRectangle& area, Visual* visual,
	int depth, Colormap colormap)
{
	if (fPixmap != None || visual == NULL || visual->c_class != TrueColor || area.width == 0
		|| area.height == 0)
		return false;
	X11ErrorTrap trap(display);
	// The root's copy covers the pixmap whole when the area lies inside it;
	// elsewhere (a pixmap, an area off the screen) black goes under it first.
	Window root;
	int x, y;
	unsigned int width = 0, height = 0, border, sourceDepth;
	const bool covered = XGetGeometry(display, source, &root, &x, &y, &width, &height, &border,
							 &sourceDepth)
		&& source == root && area.x >= 0 && area.y >= 0 && area.x + area.width <= static_cast<int>(width)
		&& area.y + area.height <= static_cast<int>(height);
	Pixmap pixmap = XCreatePixmap(display, source, area.width, area.height, depth);
	XGCValues values;
	values.foreground = 0;
	// The root's picture includes what its children show.
	values.subwindow_mode = IncludeInferiors;
	values.graphics_exposures = False;
	GC gc = XCreateGC(display, pixmap, GCForeground | GCSubwindowMode | GCGraphicsExposures, &values);
	if (!covered)
		XFillRectangle(display, pixmap, gc, 0, 0, area.width, area.height);
	XCopyArea(display, source, pixmap, gc, area.x, area.y, area.width, area.height, 0, 0);
	XFreeGC(display, gc);
	if (trap.Caught()) {
		XFreePixmap(display, pixmap);
		trap.Caught();
		return false;
	}
	fDisplay = display;
	fPixmap = pixmap;
	fSize = {0, 0, area.width, area.height};
	fVisual = visual;
	fDepth = depth;
	fColormap = colormap;
	return true;
}

bool ServerPicture::Read(X11Picture* picture, std::string* error) const
{
	return ReadDrawable(fDisplay, fPixmap, fSize, fVisual, fDepth, fColormap, picture, error);
}

namespace {

// Reads an area, from the server's copy when one can be kept.
bool ReadKeeping(Display* display, Drawable source, const XRectangle& area, Visual* visual, int depth,
	Colormap colormap, X11Picture* picture, std::string* error, ServerPicture* kept)
{
	if (kept != nullptr && kept->Keep(display, source, area, visual, depth, colormap))
		return kept->Read(picture, error);
	return ReadDrawable(display, source, area, visual, depth, colormap, picture, error);
}

bool CaptureAreaKeeping(Display* display, const XRectangle& area, X11Picture* picture,
	std::string* error, ServerPicture* kept)
{
	const int screen = DefaultScreen(display);
	return ReadKeeping(display, RootWindow(display, screen), area, DefaultVisual(display, screen),
		DefaultDepth(display, screen), DefaultColormap(display, screen), picture, error, kept);
}

}  // namespace

bool ReadWindowBackdrop(Display* display, Window window, X11Picture* picture, std::string* error,
	bool uncover, ServerPicture* kept)
{
	XWindowAttributes attributes;
	X11ErrorTrap trap(display);
	if (!XGetWindowAttributes(display, window, &attributes) || trap.Caught()) {
		*error = "the X window is gone";
		return false;
	}
	// Where the window is on the screen; what lies outside the screen stays
	// black.
	Window child;
	int rootX = 0, rootY = 0;
	XTranslateCoordinates(display, window, attributes.root, 0, 0, &rootX, &rootY, &child);
	const XRectangle onScreen = {static_cast<short>(rootX), static_cast<short>(rootY),
		static_cast<unsigned short>(attributes.width), static_cast<unsigned short>(attributes.height)};

	const Pixmap screenshot = ScreenshotOf(display, window);
	if (screenshot != None && !trap.Caught()) {
		Window root;
		int x, y;
		unsigned int width, height, border, depth;
		if (XGetGeometry(display, screenshot, &root, &x, &y, &width, &height, &border, &depth)
			&& !trap.Caught() && static_cast<int>(depth) == attributes.depth) {
			// A picture of the window's own size is all of it; a picture of
			// the screen (a preview pane's) is cut where the window is.
			const bool ownSize = static_cast<int>(width) == attributes.width
				&& static_cast<int>(height) == attributes.height;
			const XRectangle area = ownSize ? XRectangle{0, 0, onScreen.width, onScreen.height} : onScreen;
			return ReadKeeping(display, screenshot, area, attributes.visual, attributes.depth,
				attributes.colormap, picture, error, kept);
		}
	}

	// No picture left for us: what the screen shows where the window is. A
	// window we were given to draw in shows its own content there, so it
	// steps aside while the screen under it is read.
	const bool unmap = uncover && window != attributes.root && attributes.map_state == IsViewable;
	if (!unmap)
		return CaptureAreaKeeping(display, onScreen, picture, error, kept);
	// A stop signal only takes note (the run ends later, in one place), so
	// the window is always mapped again.
	UncoveredArea uncovered(display, window, onScreen);
	XUnmapWindow(display, window);
	XSync(display, False);
	uncovered.WaitForRepaint(kUncoverSettle);
	const bool read = CaptureAreaKeeping(display, onScreen, picture, error, kept);
	XMapWindow(display, window);
	XSync(display, False);
	return read;
}

}  // namespace saverhost
