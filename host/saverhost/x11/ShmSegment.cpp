// SPDX-License-Identifier: MIT
#include "x11/ShmSegment.h"

#include <system_error>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace saverhost {

std::shared_ptr<ShmSegment> ShmSegment::Make(size_t bytes, bool faultIn)
{
	const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
	if (id < 0)
		return nullptr;
	void* address = shmat(id, nullptr, 0);
	// Gone once both sides let go of it.
	shmctl(id, IPC_RMID, nullptr);
	if (address == reinterpret_cast<void*>(-1))
		return nullptr;
	std::shared_ptr<ShmSegment> segment(new ShmSegment(id, static_cast<char*>(address), bytes));
	if (faultIn) {
		// Only the page tables change: what this thread writes meanwhile
		// stays as written. Without a thread to spare, pages fault in as
		// they are first written.
		try {
			segment->fFaulting = std::thread([address, bytes]() {
				madvise(address, bytes, MADV_POPULATE_WRITE);
			});
		} catch (const std::system_error&) {
		}
	}
	return segment;
}

ShmSegment::~ShmSegment()
{
	if (fFaulting.joinable())
		fFaulting.join();
	// The last one to let go frees the pages, which takes a while for a
	// screenful: not on the way to the next frame.
	char* address = fAddress;
	try {
		std::thread([address]() { shmdt(address); }).detach();
	} catch (const std::system_error&) {
		shmdt(address);
	}
}

}  // namespace saverhost
