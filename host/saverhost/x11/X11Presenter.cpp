#include "x11/X11Presenter.h"

#include "core/StopSignals.h"
#include "x11/X11Capture.h"

#include <InterfaceDefs.h>
#include <host/Pixels.h>

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <poll.h>

namespace saverhost {

namespace {

// How long a put's completion is waited for before the image is taken as
// free again: far beyond any frame, short enough that nothing hangs.
const auto kCompletionTimeout = std::chrono::seconds(2);

// The open presenters, whose connections' errors are theirs; errors on other
// connections go to the handler that was there before.
std::vector<X11Presenter*> gOpen;
int (*gPreviousHandler)(Display*, XErrorEvent*) = nullptr;

}  // namespace

X11Presenter::~X11Presenter()
{
	Close();
}

bool X11Presenter::CanDrawOn(const Visual* visual, int depth, int bitsPerPixel, std::string* why)
{
	if (visual->c_class != TrueColor
		|| (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)) {
		*why = "cannot draw on this display's " + DescribeVisual(visual, depth)
			+ " visual (only TrueColor of 15 to 32 bits)";
		return false;
	}
	return true;
}

bool X11Presenter::Open(Display* display, Window window, int width, int height, std::string* error,
	std::shared_ptr<ShmSegment> reuse)
{
	Close();
	XWindowAttributes attributes;
	{
		X11ErrorTrap trap(display);
		if (!XGetWindowAttributes(display, window, &attributes) || trap.Caught()) {
			*error = "the X window to draw in is gone";
			return false;
		}
	}
	const int bitsPerPixel = BitsPerPixelOfDepth(display, attributes.depth);
	if (!CanDrawOn(attributes.visual, attributes.depth, bitsPerPixel, error))
		return false;

	fDisplay = display;
	fWindow = window;
	fPending = fChecked = fFailed = false;
	fRedMask = attributes.visual->red_mask;
	fGreenMask = attributes.visual->green_mask;
	fBlueMask = attributes.visual->blue_mask;
	fGC = XCreateGC(display, window, 0, NULL);

	// Shared memory only works with a server on this machine, and may be
	// refused; the plain image is the fallback either way.
	fShared = AttachShmImage(display, attributes.visual, attributes.depth, width, height,
		std::move(reuse), &fShm);
	if (fShared)
		fImage = fShm.image;
	if (fImage == nullptr) {
		fImage = XCreateImage(display, attributes.visual, attributes.depth, ZPixmap, 0, NULL,
			width, height, 32, 0);
		if (fImage != NULL) {
			fImage->data = static_cast<char*>(std::calloc(fImage->bytes_per_line, height));
			if (fImage->data == NULL) {
				XDestroyImage(fImage);
				fImage = nullptr;
			}
		}
	}
	if (fImage == nullptr) {
		Close();
		*error = "cannot make an image for the X window";
		return false;
	}

	if (fShared)
		fCompletionType = XShmGetEventBase(display) + ShmCompletion;
	if (gOpen.empty())
		gPreviousHandler = XSetErrorHandler(NoteError);
	gOpen.push_back(this);

	fPaletteLookup.clear();
	return true;
}

int X11Presenter::NoteError(Display* display, XErrorEvent* event)
{
	for (X11Presenter* presenter : gOpen) {
		if (presenter->fDisplay == display) {
			presenter->fFailed = true;
			return 0;
		}
	}
	return gPreviousHandler != nullptr ? gPreviousHandler(display, event) : 0;
}

void X11Presenter::DestroyImage()
{
	if (fImage == nullptr)
		return;
	if (fShared) {
		AwaitImage();
		XShmDetach(fDisplay, &fShm.info);
		XSync(fDisplay, False);
		DestroyShmImage(&fShm);
	} else {
		XDestroyImage(fImage);  // frees the plain image's data too
	}
	fImage = nullptr;
	fShared = false;
}

void X11Presenter::Close()
{
	if (fDisplay == nullptr)
		return;
	{
		X11ErrorTrap trap(fDisplay);
		DestroyImage();
		if (fGC != nullptr)
			XFreeGC(fDisplay, fGC);
		fGC = nullptr;
	}
	auto self = std::find(gOpen.begin(), gOpen.end(), this);
	if (self != gOpen.end()) {
		gOpen.erase(self);
		if (gOpen.empty())
			XSetErrorHandler(gPreviousHandler);
	}
	fDisplay = nullptr;
	fWindow = 0;
}

bool X11Presenter::SameLayout(color_space space) const
{
	return saverhost::SameLayout(fRedMask, fGreenMask, fBlueMask, fImage->bits_per_pixel,
		fImage->byte_order == LSBFirst, space);
}

std::unique_ptr<BBitmap> X11Presenter::MakeSharedRaster(color_space space)
{
	if (!fShared)
		return nullptr;
	return BitmapOverShmImage(fShm, fRedMask, fGreenMask, fBlueMask, space);
}

void X11Presenter::Convert(const BBitmap& raster)
{
	const int width = std::min(fImage->width, static_cast<int>(kits::WidthOf(raster)));
	const int height = std::min(fImage->height, static_cast<int>(kits::HeightOf(raster)));
	const color_space space = raster.ColorSpace();
	const int bpp = fImage->bits_per_pixel;
	const bool lsb = fImage->byte_order == LSBFirst;
	const bool raw = SameLayout(space);

	if (space == B_CMAP8 && fPaletteLookup.empty()) {
		// Made when first needed: the palette takes a while to build.
		const ChannelMask red(fRedMask), green(fGreenMask), blue(fBlueMask);
		fPaletteLookup.resize(256);
		for (int i = 0; i < 256; i++) {
			const rgb_color& c = system_colors()->color_list[i];
			fPaletteLookup[i] = red.Put(c.red) | green.Put(c.green) | blue.Put(c.blue);
		}
	}
	const uint8* source = static_cast<const uint8*>(raster.Bits());
	const size_t sourceStride = raster.BytesPerRow();
	const size_t sourceBpp = bytes_per_pixel_of(space);
	const ChannelMask red(fRedMask), green(fGreenMask), blue(fBlueMask);
	for (int y = 0; y < height; y++) {
		const uint8* in = source + y * sourceStride;
		uint8* out = reinterpret_cast<uint8*>(fImage->data) + static_cast<size_t>(y) * fImage->bytes_per_line;
		if (raw) {
			std::memcpy(out, in, static_cast<size_t>(width) * sourceBpp);
			continue;
		}
		for (int x = 0; x < width; x++) {
			uint32 pixel;
			if (space == B_CMAP8)
				pixel = fPaletteLookup[in[x]];
			else {
				rgb_color c = kits::UnpackPixel(in + x * sourceBpp, space);
				pixel = red.Put(c.red) | green.Put(c.green) | blue.Put(c.blue);
			}
			uint8* p = out + x * (bpp / 8);
			for (int b = 0; b < bpp / 8; b++) {
				int shift = lsb ? 8 * b : 8 * (bpp / 8 - 1 - b);
				p[b] = static_cast<uint8>(pixel >> shift);
			}
		}
	}
}

void X11Presenter::AwaitImage()
{
	using Clock = std::chrono::steady_clock;
	if (!fPending)
		return;
	const Clock::time_point deadline = Clock::now() + kCompletionTimeout;
	XEvent event;
	while (fPending && !fFailed) {
		// A server that went away sends nothing more.
		if (DisplayLost()) {
			fFailed = true;
			break;
		}
		// Reads what the server sent, without waiting; errors reach NoteError.
		if (XCheckTypedEvent(fDisplay, fCompletionType, &event))
			break;
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
		if (left.count() <= 0)
			break;
		pollfd connection = {ConnectionNumber(fDisplay), POLLIN, 0};
		poll(&connection, 1, static_cast<int>(left.count()) + 1);
	}
	fPending = false;
}

bool X11Presenter::TakeEvent(const XEvent& event)
{
	if (!fShared || event.type != fCompletionType)
		return false;
	fPending = false;
	return true;
}

bool X11Presenter::Present(const BBitmap& raster, int x, int y)
{
	if (fImage == nullptr || raster.Bits() == NULL || fFailed || DisplayLost())
		return false;
	AwaitImage();
	if (raster.Bits() != fImage->data)
		Convert(raster);
	if (fShared) {
		XShmPutImage(fDisplay, fWindow, fGC, fImage, 0, 0, x, y, fImage->width, fImage->height, True);
		fPending = true;
	} else
		XPutImage(fDisplay, fWindow, fGC, fImage, 0, 0, x, y, fImage->width, fImage->height);
	// The first put, and every plain one (which has no completion event),
	// waits for the server; later shared ones only go out.
	if (!fChecked || !fShared)
		XSync(fDisplay, False);
	else
		XFlush(fDisplay);
	fChecked = true;
	return !fFailed;
}

}  // namespace saverhost
