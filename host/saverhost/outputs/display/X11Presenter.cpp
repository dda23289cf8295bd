/*
 * Draws bitmaps into an X window through one XImage kept in the window's pixel format. Open checks
 * the visual, chooses a shared memory segment or a heap buffer for the image and builds the
 * palette table; Present then converts each frame into that image and sends it. Close releases the
 * image and the graphics context, and runs both at the start of Open and on destruction, so a
 * presenter can be reopened. Without a successful Open, Present has no image and returns false.
 */
#include "outputs/display/X11Presenter.h"

#include "screens/X11Capture.h"

#include <InterfaceDefs.h>
#include <host/Pixels.h>

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace saverhost {

namespace {

bool gSharedMemoryFailed = false;

// An X error handler gets no pointer of the caller's, so the refusal is passed back to Open
// through a global.
int NoteAttachFailure(Display*, XErrorEvent*)
{
	gSharedMemoryFailed = true;
	return 0;
}

}  // namespace

X11Presenter::~X11Presenter()
{
	Close();
}

bool X11Presenter::CanDrawOn(const Visual* visual, int depth, int bitsPerPixel, std::string* why)
{
	// A 15-bit depth passes too, since its pixels are stored in 16 bits.
	if (visual->c_class != TrueColor
		|| (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)) {
		*why = "cannot draw on this display's " + DescribeVisual(visual, depth)
			+ " visual (only TrueColor of 15 to 32 bits)";
		return false;
	}
	return true;
}

bool X11Presenter::Open(Display* display, Window window, int width, int height, std::string* error)
{
	Close();
	XWindowAttributes attributes;
	{
		// The window may already have been destroyed, which X reports as an error; the trap turns
		// that into a reason for the caller.
		X11ErrorTrap trap(display);
		if (!XGetWindowAttributes(display, window, &attributes) || trap.Caught()) {
			*error = "the X window to draw in is gone";
			return false;
		}
	}
	const int bitsPerPixel = BitsPerPixelOfDepth(display, attributes.depth);
	if (!CanDrawOn(attributes.visual, attributes.depth, bitsPerPixel, error))
		return false;

	// From here on Close has something to release, because it takes a null fDisplay to mean that
	// nothing is open.
	fDisplay = display;
	fWindow = window;
	fRedMask = attributes.visual->red_mask;
	fGreenMask = attributes.visual->green_mask;
	fBlueMask = attributes.visual->blue_mask;
	fGC = XCreateGC(display, window, 0, NULL);

	// Shared memory only works with a server on this machine, and may be
	// refused; the plain image is the fallback either way.
	int major, minor;
	Bool pixmaps;
	const char* noShm = std::getenv("SAVERHOST_NO_XSHM");
	// Any non-empty value turns shared memory off, even "0".
	if ((noShm == NULL || noShm[0] == '\0') && XShmQueryVersion(display, &major, &minor, &pixmaps)) {
		fImage = XShmCreateImage(display, attributes.visual, attributes.depth, ZPixmap, NULL,
			&fSegment, width, height);
		if (fImage != NULL) {
			// The size comes from bytes_per_line, not from width times pixel size, because rows
			// may be padded.
			fSegment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(fImage->bytes_per_line) * height,
				IPC_CREAT | 0600);
			if (fSegment.shmid >= 0) {
				fSegment.shmaddr = static_cast<char*>(shmat(fSegment.shmid, NULL, 0));
				if (fSegment.shmaddr != reinterpret_cast<char*>(-1)) {
					fImage->data = fSegment.shmaddr;
					fSegment.readOnly = False;
					// Errors of earlier requests are delivered to the old handler first. The
					// second sync waits for the server's answer to the attach before the old
					// handler returns, so the flag speaks for this attach alone.
					XSync(display, False);
					gSharedMemoryFailed = false;
					auto previous = XSetErrorHandler(NoteAttachFailure);
					Status attached = XShmAttach(display, &fSegment);
					XSync(display, False);
					XSetErrorHandler(previous);
					fShared = attached && !gSharedMemoryFailed;
					if (!fShared) {
						shmdt(fSegment.shmaddr);
						fSegment.shmaddr = NULL;
					}
				}
				// Gone once both sides let go of it, however the run ends.
				shmctl(fSegment.shmid, IPC_RMID, NULL);
			}
			// Reached when any of the three steps failed. The data pointer is cleared first
			// because XDestroyImage would otherwise free it, and it never came from malloc.
			if (!fShared) {
				fImage->data = NULL;
				XDestroyImage(fImage);
				fImage = nullptr;
			}
		}
	}
	if (fImage == nullptr) {
		fImage = XCreateImage(display, attributes.visual, attributes.depth, ZPixmap, 0, NULL,
			width, height, 32, 0);
		if (fImage != NULL) {
			// XDestroyImage releases this buffer with free, so it must come from the malloc
			// family.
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

	const ChannelMask red(fRedMask), green(fGreenMask), blue(fBlueMask);
	fPaletteLookup.resize(256);
	for (int i = 0; i < 256; i++) {
		const rgb_color& c = system_colors()->color_list[i];
		fPaletteLookup[i] = red.Put(c.red) | green.Put(c.green) | blue.Put(c.blue);
	}
	return true;
}

void X11Presenter::DestroyImage()
{
	if (fImage == nullptr)
		return;
	if (fShared) {
		// The server has to detach and the sync has to complete before the mapping is dropped
		// here; the pointer is then cleared so that XDestroyImage does not free shared memory.
		XShmDetach(fDisplay, &fSegment);
		XSync(fDisplay, False);
		shmdt(fSegment.shmaddr);
		fImage->data = NULL;
	}
	XDestroyImage(fImage);  // frees a plain image's data too
	fImage = nullptr;
	fShared = false;
}

void X11Presenter::Close()
{
	if (fDisplay == nullptr)
		return;
	X11ErrorTrap trap(fDisplay);
	DestroyImage();
	if (fGC != nullptr)
		XFreeGC(fDisplay, fGC);
	fGC = nullptr;
	fDisplay = nullptr;
	fWindow = 0;
}

void X11Presenter::Convert(const BBitmap& raster)
{
	// IntegerWidth is one less than the number of pixels across. Only the area common to both is
	// converted, so a smaller raster leaves the rest of the image as it was.
	const int width = std::min(fImage->width, static_cast<int>(raster.Bounds().IntegerWidth() + 1));
	const int height = std::min(fImage->height, static_cast<int>(raster.Bounds().IntegerHeight() + 1));
	const color_space space = raster.ColorSpace();
	const int bpp = fImage->bits_per_pixel;
	const bool lsb = fImage->byte_order == LSBFirst;

	bool raw = false;
	// Rows can be copied unchanged only if pixel size, byte order and all three masks agree with
	// the bitmap's layout.
	if (lsb && space == B_RGB32 && bpp == 32)
		raw = fRedMask == 0xff0000 && fGreenMask == 0xff00 && fBlueMask == 0xff;
	else if (lsb && space == B_RGB16 && bpp == 16)
		raw = fRedMask == 0xf800 && fGreenMask == 0x7e0 && fBlueMask == 0x1f;
	else if (lsb && space == B_RGB15 && bpp == 16)
		raw = fRedMask == 0x7c00 && fGreenMask == 0x3e0 && fBlueMask == 0x1f;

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
				// With 24 bits per pixel the shifts run 0, 8, 16 for a least significant byte
				// first image, and 16, 8, 0 otherwise.
				int shift = lsb ? 8 * b : 8 * (bpp / 8 - 1 - b);
				p[b] = static_cast<uint8>(pixel >> shift);
			}
		}
	}
}

bool X11Presenter::Present(const BBitmap& raster, int x, int y)
{
	if (fImage == nullptr || raster.Bits() == NULL)
		return false;
	Convert(raster);
	X11ErrorTrap trap(fDisplay);
	if (fShared)
		XShmPutImage(fDisplay, fWindow, fGC, fImage, 0, 0, x, y, fImage->width, fImage->height, False);
	else
		XPutImage(fDisplay, fWindow, fGC, fImage, 0, 0, x, y, fImage->width, fImage->height);
	// The sync makes the next frame wait until the server has read this one.
	return !trap.Caught();
}

}  // namespace saverhost
