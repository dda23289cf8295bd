// SPDX-License-Identifier: MIT
#ifndef KITS_HOST_BITMAP_MEMORY_H
#define KITS_HOST_BITMAP_MEMORY_H

#include <cstddef>

namespace kits {

// Where the pixel buffers of new bitmaps come from. By default the kits take
// 64-byte aligned blocks from the C library; a host may put its own source in
// place, for instance to choose where buffers sit relative to each other when
// measuring copies between them.
class BitmapMemory {
public:
	virtual ~BitmapMemory();

	// A block of at least bytes bytes, aligned to at least 16 bytes, or NULL.
	// The kits zero it unless NeedsZeroing() says otherwise.
	virtual void* Allocate(size_t bytes) = 0;
	virtual void Release(void* block) = 0;

	// False for a source whose blocks come zeroed already (fresh shared
	// memory), or whose bitmaps are written whole before anything reads them:
	// the kits then leave the block as it is.
	virtual bool NeedsZeroing() const { return true; }
};

// While it lives, bitmaps that this thread creates take their buffers from
// memory, ahead of the source SetBitmapMemory put in place. Scopes nest.
class BitmapMemoryScope {
public:
	explicit BitmapMemoryScope(BitmapMemory* memory);
	~BitmapMemoryScope();
	BitmapMemoryScope(const BitmapMemoryScope&) = delete;
	BitmapMemoryScope& operator=(const BitmapMemoryScope&) = delete;

private:
	BitmapMemory* fPrevious;
};

// Plain 64-byte aligned blocks that the kits do not zero, for bitmaps of
// the host's own that are written whole before they are read.
BitmapMemory* UnzeroedBitmapMemory();

// Bitmaps created from now on take their buffers from memory; NULL brings
// back the default. A bitmap gives its buffer back to the source it came
// from, so a source must outlive every bitmap made with it.
void SetBitmapMemory(BitmapMemory* memory);
BitmapMemory* CurrentBitmapMemory();

// The largest buffer a new bitmap asked for and did not get since the last
// ResetBitmapShortfall, in bytes; 0 when every one was had. A host tells
// from it that memory ran out, not that a caller gave up for its own reasons.
size_t BitmapShortfall();
void ResetBitmapShortfall();

}  // namespace kits

#endif
