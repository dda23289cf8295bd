// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_FRAME_REGION_H
#define SAVERHOST_FRAME_REGION_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace saverhost {

class FrameRegion;

// A shared memory file's pages mapped whole, at an address of their own
// aligned so that the system can move them by whole page tables; a
// FrameRegion may hold them under its address for a while. Data() is where
// they are now. Not thread-safe: one thread moves them and writes them.
class ShmMapping {
public:
	// A Failure (the system's) when the file cannot be mapped.
	ShmMapping(int fd, size_t bytes);
	~ShmMapping();
	ShmMapping(const ShmMapping&) = delete;
	ShmMapping& operator=(const ShmMapping&) = delete;

	uint8_t* Data() const { return fAt; }
	// Whole pages.
	size_t Bytes() const { return fBytes; }
	// Where a write is a fault (while another program holds the pages);
	// false when the system refused.
	bool SetReadOnly(bool readOnly);

private:
	friend class FrameRegion;
	uint8_t* fHome = nullptr;
	uint8_t* fAt = nullptr;
	size_t fBytes = 0;
	FrameRegion* fIn = nullptr;  // the region that holds the pages now
};

// A fixed stretch of address space that holds the pages of one mapping of
// a pool at a time: a bitmap that keeps its address for a whole run can be
// written straight into whichever of the pool's buffers is free, the pages
// moved under it before each frame (mremap moves the page tables: no page
// is faulted in again, whatever the size). Where the system cannot move
// them, or once it let go, it holds zeroed memory of its own that no buffer
// shares, so that nothing written there reaches a buffer.
class FrameRegion {
public:
	// Null when the address space cannot be had.
	static std::shared_ptr<FrameRegion> Make(size_t bytes);
	~FrameRegion();
	FrameRegion(const FrameRegion&) = delete;
	FrameRegion& operator=(const FrameRegion&) = delete;

	uint8_t* Address() const { return fAddress; }
	size_t Bytes() const { return fBytes; }

	// Moves the pages of mapping (of the region's size) under the address,
	// those held before back to theirs; false when the system refused (then
	// the region holds memory of its own).
	bool Hold(ShmMapping& mapping);
	const ShmMapping* Held() const { return fHeld; }
	// Moves the pages held back; the region holds memory of its own.
	void LetGo();

private:
	FrameRegion(uint8_t* address, size_t bytes) : fAddress(address), fBytes(bytes) {}
	void OwnMemory();

	uint8_t* fAddress;
	size_t fBytes;
	ShmMapping* fHeld = nullptr;
};

}  // namespace saverhost

#endif
