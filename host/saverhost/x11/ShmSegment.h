// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_SHM_SEGMENT_H
#define SAVERHOST_X11_SHM_SEGMENT_H

#include "core/PictureMemory.h"

#include <cstddef>
#include <memory>
#include <thread>

namespace saverhost {

// A System V shared-memory segment mapped into this process, for images the
// X server reads or writes in place (MIT-SHM). It is marked for removal as
// soon as it is made, so it goes once every process let go of it, however
// the run ends. Whoever attaches it to a server detaches it again; several
// holders may share it (a picture read into it, then shown from it).
class ShmSegment : public PictureMemory {
public:
	// A segment of at least bytes bytes, or null. With faultIn its pages are
	// faulted in on another thread meanwhile (for a segment written whole
	// soon after), which is much cheaper than a fault per page.
	static std::shared_ptr<ShmSegment> Make(size_t bytes, bool faultIn = false);
	~ShmSegment() override;
	ShmSegment(const ShmSegment&) = delete;
	ShmSegment& operator=(const ShmSegment&) = delete;

	int Id() const { return fId; }
	char* Address() const { return fAddress; }
	size_t Size() const { return fSize; }
	void* Data() const override { return fAddress; }
	size_t Bytes() const override { return fSize; }

private:
	ShmSegment(int id, char* address, size_t size) : fId(id), fAddress(address), fSize(size) {}

	int fId;
	char* fAddress;
	size_t fSize;
	std::thread fFaulting;
};

}  // namespace saverhost

#endif
