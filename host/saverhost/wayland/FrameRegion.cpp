// SPDX-License-Identifier: MIT
#include "wayland/FrameRegion.h"

#include "core/Failure.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace saverhost {

namespace {

// What one page table maps (4 KiB pages on x86-64 and arm64): mappings that
// start on such a boundary move by whole tables.
const size_t kTableSpan = size_t(2) << 20;

size_t WholePages(size_t bytes)
{
	const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
	return (bytes + page - 1) / page * page;
}

// Address space of bytes bytes on a table boundary, not usable yet.
uint8_t* Reserve(size_t bytes)
{
	void* block = mmap(nullptr, bytes + kTableSpan, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
	if (block == MAP_FAILED)
		return nullptr;
	const uintptr_t start = reinterpret_cast<uintptr_t>(block);
	const uintptr_t aligned = (start + kTableSpan - 1) & ~(kTableSpan - 1);
	const uintptr_t end = start + bytes + kTableSpan;
	if (aligned > start)
		munmap(block, aligned - start);
	if (end > aligned + bytes)
		munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
	return reinterpret_cast<uint8_t*>(aligned);
}

// The pages mapped at from, now at to (whatever to held is unmapped); from
// keeps a mapping of the same file with no page in it, so that no other
// mapping of the process can land there meanwhile.
bool Move(uint8_t* from, uint8_t* to, size_t bytes)
{
	return mremap(from, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP, to) == to;
}

}  // namespace

ShmMapping::ShmMapping(int fd, size_t bytes) : fBytes(WholePages(bytes))
{
	fHome = Reserve(fBytes);
	if (fHome == nullptr || mmap(fHome, fBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) == MAP_FAILED) {
		const int cause = errno;
		if (fHome != nullptr)
			munmap(fHome, fBytes);
		FailSystem("cannot map memory to share with the compositor: " + std::string(std::strerror(cause)));
	}
	fAt = fHome;
}

ShmMapping::~ShmMapping()
{
	if (fIn != nullptr)
		fIn->LetGo();
	munmap(fHome, fBytes);
}

bool ShmMapping::SetReadOnly(bool readOnly)
{
	return mprotect(fAt, fBytes, readOnly ? PROT_READ : PROT_READ | PROT_WRITE) == 0;
}

std::shared_ptr<FrameRegion> FrameRegion::Make(size_t bytes)
{
	bytes = WholePages(bytes);
	uint8_t* address = Reserve(bytes);
	if (address == nullptr)
		return nullptr;
	std::shared_ptr<FrameRegion> region(new FrameRegion(address, bytes));
	region->OwnMemory();
	return region;
}

FrameRegion::~FrameRegion()
{
	LetGo();
	munmap(fAddress, fBytes);
}

void FrameRegion::OwnMemory()
{
	if (mmap(fAddress, fBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0)
		== MAP_FAILED) {
		// Better nothing there than a buffer's pages.
		munmap(fAddress, fBytes);
	}
}

bool FrameRegion::Hold(ShmMapping& mapping)
{
	if (fHeld == &mapping)
		return true;
	if (mapping.fBytes != fBytes || mapping.fIn != nullptr)
		return false;
	if (fHeld != nullptr) {
		// Left where it is when it cannot move: its pages are the file's,
		// found again from its home.
		Move(fAddress, fHeld->fHome, fBytes);
		fHeld->fAt = fHeld->fHome;
		fHeld->fIn = nullptr;
		fHeld = nullptr;
	}
	if (!Move(mapping.fHome, fAddress, fBytes)) {
		OwnMemory();
		return false;
	}
	mapping.fAt = fAddress;
	mapping.fIn = this;
	fHeld = &mapping;
	return true;
}

void FrameRegion::LetGo()
{
	if (fHeld == nullptr)
		return;
	Move(fAddress, fHeld->fHome, fBytes);
	fHeld->fAt = fHeld->fHome;
	fHeld->fIn = nullptr;
	fHeld = nullptr;
	OwnMemory();
}

}  // namespace saverhost
