// SPDX-License-Identifier: MIT
#include <Bitmap.h>

#include <host/BitmapMemory.h>

#include "BitmapPages.h"
#include "ShownFrame.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

// Rows start on 64-byte boundaries when the stride allows it; the buffer
// itself always does.
static const size_t kBufferAlignment = 64;

namespace {

// The process-wide choice; NULL means the C library's allocator. A BitmapMemoryScope on the
// constructing thread goes before it.
std::atomic<kits::BitmapMemory*> gMemory{NULL};
std::atomic<size_t> gShortfall{0};

void NoteShortfall(size_t bytes)
{
	size_t largest = gShortfall.load();
	// A failed exchange reloads largest, so the loop ends as soon as another thread has noted as
	// much or more; the figure only rises until it is reset.
	while (bytes > largest && !gShortfall.compare_exchange_weak(largest, bytes)) {
	}
}

thread_local kits::BitmapMemory* tScoped = NULL;

class Unzeroed : public kits::BitmapMemory {
public:
	void* Allocate(size_t bytes) override { return std::aligned_alloc(kBufferAlignment, bytes); }
	void Release(void* block) override { std::free(block); }
	bool NeedsZeroing() const override { return false; }
};

}  // namespace

namespace kits {

BitmapMemory::~BitmapMemory() {}

void SetBitmapMemory(BitmapMemory* memory)
{
	// Just the pointer is kept, here and in each bitmap that allocates from it, so the memory must
	// outlive those bitmaps and not just its time as the current one.
	gMemory.store(memory);
}

BitmapMemory* CurrentBitmapMemory()
{
	return gMemory.load();
}

size_t BitmapShortfall()
{
	return gShortfall.load();
}

void ResetBitmapShortfall()
{
	gShortfall.store(0);
}

BitmapMemoryScope::BitmapMemoryScope(BitmapMemory* memory) : fPrevious(tScoped)
{
	tScoped = memory;
}

BitmapMemoryScope::~BitmapMemoryScope()
{
	// Scopes nest by restoring what they found, so they must end in reverse order, on the thread
	// that began them.
	tScoped = fPrevious;
}

BitmapMemory* UnzeroedBitmapMemory()
{
	// One object for the whole process: the BBitmap constructor recognises it by its address.
	static Unzeroed memory;
	return &memory;
}

}  // namespace kits

BBitmap::BBitmap(BRect bounds, color_space space, bool, bool)
	: fBounds(bounds), fSpace(space), fBytesPerRow(0), fBits(NULL), fBlock(NULL), fLength(0),
	  fMemory(NULL), fMapped(false)
{
	// From here on an early return leaves fBits NULL, which InitCheck reports as B_NO_MEMORY
	// whatever the reason.
	size_t bpp = bytes_per_pixel_of(space);
	if (bpp == 0 || !bounds.IsValid())
		return;
	double width = std::floor(bounds.right - bounds.left) + 1;
	double height = std::floor(bounds.bottom - bounds.top) + 1;
	// Tested in double, before the casts, so that width * bpp + 3 still fits an int32, as
	// BytesPerRow needs.
	if (width > (std::numeric_limits<int32>::max() - 3) / static_cast<double>(bpp)
		|| height > std::numeric_limits<int32>::max())
		return;
	// Rows are padded to 4 bytes: 3 pixels of 3 bytes make 9, and (9 + 3) & ~3 gives 12.
	size_t rowBytes = (static_cast<size_t>(width) * bpp + 3) & ~static_cast<size_t>(3);
	size_t rows = static_cast<size_t>(height);
	if (rows > std::numeric_limits<size_t>::max() / rowBytes / 2)
		return;
	size_t length = rowBytes * rows;
	if (length > static_cast<size_t>(std::numeric_limits<int32>::max()))
		return;
	// aligned_alloc wants a multiple of the alignment, so 100 bytes become 128. fLength keeps the
	// 100, and the destructor rounds it again to unmap the same size.
	size_t allocated = (length + kBufferAlignment - 1) / kBufferAlignment * kBufferAlignment;
	// A saver's frame that the view shows as it is: the view's own pixels,
	// as they are.
	void* shown = NULL;
	kits::BitmapMemory* shownMemory = NULL;
	if (kits::TakeShownPixels(this, bounds, space, rowBytes, length, &shownMemory, &shown)) {
		// fMapped stays false, so the destructor gives the block back through this memory.
		fMemory = shownMemory;
		fBlock = shown;
		fBits = static_cast<uint8*>(shown);
		fLength = length;
		fBytesPerRow = static_cast<int32>(rowBytes);
		return;
	}
	kits::BitmapMemory* memory = tScoped != NULL ? tScoped : gMemory.load();
	const bool plain = memory == NULL || memory == kits::UnzeroedBitmapMemory();
	void* block = NULL;
	// Buffers of a few screen rows and more come straight from the system:
	// zero already, with no copy of the C library's to keep.
	if (plain && allocated >= kits::kMappedBitmapBytes) {
		block = kits::MapBitmapBlock(allocated);
		fMapped = block != NULL;
	}
	// Without a mapping, a large buffer falls back to the chosen memory or the C library.
	if (fMapped)
		memory = NULL;
	else if (memory != NULL)
		block = memory->Allocate(allocated);
	else
		block = std::aligned_alloc(kBufferAlignment, allocated);
	if (block == NULL) {
		NoteShortfall(allocated);
		return;
	}
	fMemory = memory;
	if (!fMapped && (memory == NULL || memory->NeedsZeroing()))
		std::memset(block, 0, allocated);
	fBlock = block;
	fBits = static_cast<uint8*>(block);
	fLength = length;
	fBytesPerRow = static_cast<int32>(rowBytes);
}

BBitmap::~BBitmap()
{
	// Must come before the pixels go, since InShownFrame reads the address and length of recorded
	// frames.
	kits::ForgetShownFrame(this);
	if (fMapped)
		kits::UnmapBitmapBlock(fBlock, (fLength + kBufferAlignment - 1) / kBufferAlignment * kBufferAlignment);
	else if (fMemory != NULL)
		fMemory->Release(fBlock);
	else
		std::free(fBlock);
}

status_t BBitmap::InitCheck() const
{
	return fBits != NULL ? B_OK : B_NO_MEMORY;
}

bool BBitmap::IsValid() const
{
	return fBits != NULL;
}

void* BBitmap::Bits() const
{
	return fBits;
}

int32 BBitmap::BitsLength() const
{
	return static_cast<int32>(fLength);
}

int32 BBitmap::BytesPerRow() const
{
	return fBytesPerRow;
}

color_space BBitmap::ColorSpace() const
{
	return fSpace;
}

BRect BBitmap::Bounds() const
{
	return fBounds;
}
