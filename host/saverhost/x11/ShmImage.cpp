// SPDX-License-Identifier: MIT
#include "x11/ShmImage.h"

#include "x11/ErrorTrap.h"
#include "x11/PixelFormats.h"

#include <host/BitmapMemory.h>

#include <X11/Xutil.h>

#include <cstdlib>

namespace saverhost {

namespace {

// A shared segment as the one buffer of one bitmap: the bitmap keeps the
// segment while it lives, and this goes with the bitmap.
class SegmentPixels : public kits::BitmapMemory {
public:
	explicit SegmentPixels(std::shared_ptr<ShmSegment> segment) : fSegment(std::move(segment)) {}
	void* Allocate(size_t bytes) override
	{
		return bytes <= fSegment->Size() ? fSegment->Address() : nullptr;
	}
	void Release(void*) override { delete this; }
	// Whoever writes into the image writes it whole.
	bool NeedsZeroing() const override { return false; }
	// A saver's frame over the view's image holds the segment too.
	kits::BitmapMemory* Share() override { return new SegmentPixels(fSegment); }

private:
	std::shared_ptr<ShmSegment> fSegment;
};

}  // namespace

bool AttachShmImage(Display* display, Visual* visual, int depth, int width, int height,
	std::shared_ptr<ShmSegment> reuse, ShmImage* shared)
{
	DestroyShmImage(shared);
	int major, minor;
	Bool pixmaps;
	const char* noShm = std::getenv("SAVERHOST_NO_XSHM");
	if ((noShm != nullptr && noShm[0] != '\0') || !XShmQueryVersion(display, &major, &minor, &pixmaps))
		return false;
	shared->image = XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &shared->info, width, height);
	if (shared->image == nullptr)
		return false;
	shared->bytes = (static_cast<size_t>(shared->image->bytes_per_line) * height + 63) & ~size_t(63);
	// Memory already touched is much cheaper to write than a fresh segment,
	// whose every page faults on first write.
	shared->memory = reuse && reuse->Size() >= shared->bytes ? std::move(reuse)
		: ShmSegment::Make(shared->bytes, true);
	bool attached = false;
	if (shared->memory) {
		shared->info.shmid = shared->memory->Id();
		shared->info.shmaddr = shared->memory->Address();
		shared->info.readOnly = False;
		shared->image->data = shared->info.shmaddr;
		// A refusal is no error of the caller's.
		ErrorTrap trap(display);
		attached = XShmAttach(display, &shared->info) && !trap.Caught();
	}
	if (!attached)
		DestroyShmImage(shared);
	return attached;
}

void DestroyShmImage(ShmImage* shared)
{
	if (shared->image != nullptr) {
		shared->image->data = nullptr;
		XDestroyImage(shared->image);
	}
	shared->image = nullptr;
	shared->info = XShmSegmentInfo();
	shared->memory.reset();
	shared->bytes = 0;
}

std::unique_ptr<BBitmap> BitmapOverShmImage(const ShmImage& shared, unsigned long redMask,
	unsigned long greenMask, unsigned long blueMask, color_space space)
{
	const XImage* image = shared.image;
	if (image == nullptr || !shared.memory
		|| !SameLayout(redMask, greenMask, blueMask, image->bits_per_pixel, image->byte_order == LSBFirst,
			space))
		return nullptr;
	// The kits' rows are padded to 4 bytes.
	const size_t rowBytes = (static_cast<size_t>(image->width) * bytes_per_pixel_of(space) + 3) & ~size_t(3);
	if (rowBytes != static_cast<size_t>(image->bytes_per_line))
		return nullptr;
	auto* memory = new SegmentPixels(shared.memory);
	std::unique_ptr<BBitmap> bitmap;
	{
		kits::BitmapMemoryScope scope(memory);
		bitmap = std::make_unique<BBitmap>(BRect(0, 0, image->width - 1, image->height - 1), space);
	}
	if (bitmap->Bits() != shared.memory->Address()) {
		// Not taken: the bitmap holds no buffer of it.
		delete memory;
		return nullptr;
	}
	return bitmap;
}

}  // namespace saverhost
