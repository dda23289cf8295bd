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

	// Another holder of the block handed out last, for a second bitmap over
	// the same pixels (a saver's frame that is the view's raster itself: see
	// host/ShownFrame.h), or NULL where the block cannot be shared. The new
	// holder's Allocate gives the same block, and its Release lets go of it
	// for that bitmap alone.
	virtual BitmapMemory* Share() { return nullptr; }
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

// The kits' own buffers of large bitmaps start in small pages, whose first
// touch costs the same every time, faulted in over several threads; once the
// host has its first frame made it calls this, and those made so far move to
// huge pages where the system has them (not where they are turned off), on
// a thread of their own, so that the long run of frames pays fewer misses of
// the processor's address cache. Later bitmaps start small again, until the
// next call.
void SettleBitmapPages();

// Other memory the frames go through (a host's shared images) made to do the
// same: in small pages from now on, and moved with the bitmaps' by the next
// SettleBitmapPages where the system allows it. ForgetPages takes it back;
// it must be called before the memory is unmapped.
void SmallPagesUntilSettled(void* address, size_t bytes);
void ForgetPages(void* address);

}  // namespace kits

#endif
