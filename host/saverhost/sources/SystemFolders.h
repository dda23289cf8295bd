// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_SYSTEM_FOLDERS_H
#define SAVERHOST_SYSTEM_FOLDERS_H

// The system's own file systems (/proc, /sys, /dev and what is mounted below
// them), which a picture folder's search does not enter however a link leads
// there: /proc alone holds a link to the whole file system in every
// process's root, and its files and /dev's never end or block.

#include <set>

#include <sys/types.h>

namespace saverhost {

class SystemFolders {
public:
	// The devices of the mounts at and below /proc, /sys and /dev, read now.
	SystemFolders();

	// Opens the entry of the folder parent (the flags as openat's), following
	// links but not procfs's magic ones (/proc/PID/root, .../fd/N: where the
	// kernel offers openat2), and only when it lies on none of the system's
	// file systems; -1 otherwise.
	int Open(int parent, const char* name, int flags) const;

	// Whether the open file lies on one of them.
	bool Holds(int fd) const;

private:
	std::set<dev_t> fDevices;
};

}  // namespace saverhost

#endif
