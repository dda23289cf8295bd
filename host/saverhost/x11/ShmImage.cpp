// SPDX-License-Identifier: MIT
#include "x11/ShmImage.h"

#include "x11/ErrorTrap.h"
#include "x11/PixelFormats.h"

#include <host/BitmapMemory.h>

#include <X11/Xutil.h>

#include <cstdlib>
#include <utility>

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

ShmImage::ShmImage(ShmImage&& other) noexcept
	: image(std::exchange(other.image, nullptr)), info(std::move(other.info)), memory(std::move(other.memory)),
	  bytes(std::exchange(other.bytes, 0))
{
}

ShmImage& ShmImage::operator=(ShmImage&& other) noexcept
{
	ShmImage taken(std::move(other));
	std::swap(image, taken.image);
	std::swap(info, taken.info);
	std::swap(memory, taken.memory);
	std::swap(bytes, taken.bytes);
	return *this;
}

ShmImage::~ShmImage()
{
	if (image != nullptr) {
		image->data = nullptr;
		XDestroyImage(image);
	}
}

std::optional<ShmImage> AttachShmImage(Display* display, const ScreenFormat& format, int width, int height,
	std::shared_ptr<ShmSegment> reuse)
{
	int major, minor;
	Bool pixmaps;
	const char* noShm = std::getenv("SAVERHOST_NO_XSHM");
	if ((noShm != nullptr && noShm[0] != '\0') || !XShmQueryVersion(display, &major, &minor, &pixmaps))
		return std::nullopt;
	ShmImage shared;
	shared.info = std::make_unique<XShmSegmentInfo>();
	shared.image = XShmCreateImage(display, format.visual, format.depth, ZPixmap, nullptr, shared.info.get(),
		width, height);
	if (shared.image == nullptr)
		return std::nullopt;
	shared.bytes = (static_cast<size_t>(shared.image->bytes_per_line) * height + 63) & ~size_t(63);
	// Memory already touched is much cheaper to write than a fresh segment,
	// whose every page faults on first write.
	shared.memory = reuse && reuse->Size() >= shared.bytes ? std::move(reuse) : ShmSegment::Make(shared.bytes, true);
	if (!shared.memory)
		return std::nullopt;
	shared.info->shmid = shared.memory->Id();
	shared.info->shmaddr = shared.memory->Address();
	shared.info->readOnly = False;
	shared.image->data = shared.info->shmaddr;
	// A refusal is no error of the caller's.
	ErrorTrap trap(display);
	if (!XShmAttach(display, shared.info.get()) || trap.Caught())
		return std::nullopt;
	return shared;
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
