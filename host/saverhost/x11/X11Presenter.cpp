// SPDX-License-Identifier: MIT
#include "core/Failure.h"

#include "x11/X11Presenter.h"

#include "signals/StopSignals.h"
#include "x11/PixelFormats.h"

#include <InterfaceDefs.h>
#include <host/Pixels.h>
#include <host/WorkerPool.h>

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <poll.h>

namespace saverhost {

namespace {

// How long a put's completion is waited for before the image is taken as
// free again: far beyond any frame, short enough that nothing hangs.
const auto kCompletionTimeout = std::chrono::seconds(2);

// The size of a band of a large shared image, and the most bands one takes:
// a put costs the server a request and us an event, so not too many.
const size_t kBandBytes = size_t(2) << 20;
const int kMostBands = 16;

}  // namespace

X11Presenter::~X11Presenter()
{
	Close();
}

std::optional<std::string> X11Presenter::CannotDrawOn(const ScreenFormat& format)
{
	const int bitsPerPixel = format.bitsPerPixel;
	if (format.visual->c_class == TrueColor && (bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32))
		return std::nullopt;
	return "cannot draw on this display's " + DescribeFormat(format)
		+ " visual (only TrueColor of 15 to 32 bits)";
}

void X11Presenter::Open(Display* display, Window window, int width, int height,
	std::shared_ptr<ShmSegment> reuse)
{
	Close();
	XWindowAttributes attributes;
	{
		ErrorTrap trap(display);
		if (!XGetWindowAttributes(display, window, &attributes) || trap.Caught())
			FailDisplay("the X window to draw in is gone");
	}
	const ScreenFormat format = FormatOf(display, attributes);
	if (std::optional<std::string> why = CannotDrawOn(format))
		FailDisplay(*why);

	fDisplay = display;
	fWindow = window;
	fPending = 0;
	fChecked = false;
	fErrors.emplace(display);
	fRedMask = attributes.visual->red_mask;
	fGreenMask = attributes.visual->green_mask;
	fBlueMask = attributes.visual->blue_mask;
	fGC = XCreateGC(display, window, 0, nullptr);

	// Shared memory only works with a server on this machine, and may be
	// refused; the plain image is the fallback either way.
	fShmImage = AttachShmImage(display, format, width, height, std::move(reuse));
	fUsesShm = fShmImage.has_value();
	if (fUsesShm)
		fImage = fShmImage->image;
	if (fImage == nullptr) {
		fImage = XCreateImage(display, attributes.visual, attributes.depth, ZPixmap, 0, nullptr,
			width, height, 32, 0);
		if (fImage != nullptr) {
			fImage->data = static_cast<char*>(std::calloc(fImage->bytes_per_line, height));
			if (fImage->data == nullptr) {
				XDestroyImage(fImage);
				fImage = nullptr;
			}
		}
	}
	if (fImage == nullptr) {
		Close();
		FailDisplay("cannot make an image for the X window");
	}

	fBands = 1;
	if (fUsesShm) {
		fCompletionType = XShmGetEventBase(display) + ShmCompletion;
		const size_t bytes = static_cast<size_t>(fImage->bytes_per_line) * fImage->height;
		fBands = static_cast<int>(std::clamp<size_t>(bytes / kBandBytes, 1,
			static_cast<size_t>(std::min(kMostBands, fImage->height))));
	}
	fPaletteLookup.clear();
}

void X11Presenter::DestroyImage()
{
	if (fImage == nullptr)
		return;
	if (fUsesShm) {
		AwaitImage();
		XShmDetach(fDisplay, fShmImage->info.get());
		XSync(fDisplay, False);
		fShmImage.reset();
	} else {
		XDestroyImage(fImage);  // frees the plain image's data too
	}
	fImage = nullptr;
	fUsesShm = false;
}

void X11Presenter::Close()
{
	if (fDisplay == nullptr)
		return;
	{
		// This inner trap takes errors from the teardown and ends before fErrors is reset, so the
		// two are undone in reverse order of setting.
		ErrorTrap trap(fDisplay);
		DestroyImage();
		if (fGC != nullptr)
			XFreeGC(fDisplay, fGC);
		fGC = nullptr;
	}
	fErrors.reset();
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
	if (!fUsesShm)
		return nullptr;
	return BitmapOverShmImage(*fShmImage, fRedMask, fGreenMask, fBlueMask, space);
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
	const uint32* palette = fPaletteLookup.data();
	uint8* const image = reinterpret_cast<uint8*>(fImage->data);
	const size_t imageStride = fImage->bytes_per_line;
	// Rows apart from one another: a large frame is shared out over the
	// kits' worker threads.
	const size_t touched = static_cast<size_t>(height) * width * (sourceBpp + bpp / 8);
	kits::ForEachBand(static_cast<size_t>(height), touched, [&](size_t first, size_t end) {
		for (size_t y = first; y < end; y++) {
			const uint8* in = source + y * sourceStride;
			uint8* out = image + y * imageStride;
			if (raw) {
				std::memcpy(out, in, static_cast<size_t>(width) * sourceBpp);
				continue;
			}
			for (int x = 0; x < width; x++) {
				uint32 pixel;
				if (space == B_CMAP8)
					pixel = palette[in[x]];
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
	});
}

int X11Presenter::BandTop(int band) const
{
	return static_cast<int>(static_cast<int64_t>(fImage->height) * band / fBands);
}

void X11Presenter::AwaitRows(int32 endRow)
{
	using Clock = std::chrono::steady_clock;
	// The bands come back in the order they went: those that hold a row
	// before endRow are the first ones.
	int needed = 0;
	while (needed < fBands && BandTop(needed) < endRow)
		needed++;
	const Clock::time_point deadline = Clock::now() + kCompletionTimeout;
	XEvent event;
	while (fBands - fPending < needed && !Failed()) {
		// A server that went away sends nothing more.
		if (DisplayLost())
			break;
		// Reads what the server sent, without waiting; errors reach the trap.
		if (XCheckTypedEvent(fDisplay, fCompletionType, &event)) {
			fPending--;
			continue;
		}
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
		if (left.count() <= 0)
			break;
		pollfd connection = {ConnectionNumber(fDisplay), POLLIN, 0};
		poll(&connection, 1, static_cast<int>(left.count()) + 1);
	}
	// Given up on (a lost server, a refused put, the timeout): taken as read.
	if (fBands - fPending < needed)
		fPending = fBands - needed;
}

bool X11Presenter::TakeEvent(const XEvent& event)
{
	if (!fUsesShm || event.type != fCompletionType)
		return false;
	if (fPending > 0)
		fPending--;
	return true;
}

bool X11Presenter::Present(const BBitmap& raster, int x, int y)
{
	if (fImage == nullptr || raster.Bits() == nullptr || Failed() || DisplayLost())
		return false;
	AwaitImage();
	if (raster.Bits() != fImage->data)
		Convert(raster);
	if (fUsesShm) {
		for (int band = 0; band < fBands; band++) {
			const int top = BandTop(band), rows = BandTop(band + 1) - top;
			XShmPutImage(fDisplay, fWindow, fGC, fImage, 0, top, x, y + top, fImage->width, rows, True);
		}
		fPending = fBands;
	} else
		XPutImage(fDisplay, fWindow, fGC, fImage, 0, 0, x, y, fImage->width, fImage->height);
	// The first put, and every plain one (which has no completion event),
	// waits for the server; later shared ones only go out.
	if (!fChecked || !fUsesShm)
		XSync(fDisplay, False);
	else
		XFlush(fDisplay);
	fChecked = true;
	return !Failed();
}

}  // namespace saverhost
