/*
 * Makes a private System V shared memory segment, attached here for as long as its owners hold it.
 */
#include "screens/SharedSegment.h"

#include <sys/ipc.h>
#include <sys/shm.h>

namespace saverhost {

std::shared_ptr<SharedSegment> SharedSegment::Make(size_t bytes)
{
	const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
	if (id < 0)
		return nullptr;
	void* address = shmat(id, NULL, 0);
	// Gone once both sides let go of it.
	shmctl(id, IPC_RMID, NULL);
	// shmat reports failure as -1, not null. The segment is already marked for removal, so nothing
	// is left behind.
	if (address == reinterpret_cast<void*>(-1))
		return nullptr;
	return std::shared_ptr<SharedSegment>(new SharedSegment(id, static_cast<char*>(address), bytes));
}

SharedSegment::~SharedSegment()
{
	shmdt(fAddress);
}

}  // namespace saverhost
