// SPDX-License-Identifier: MIT
#include "sources/SystemFolders.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace saverhost {

namespace {

// Collects the device numbers of the system's file systems once, at construction, then compares
// each opened file's device with that set. Open hands out a descriptor only after Holds has
// cleared it.
const char* const kSystemRoots[] = {"/proc", "/sys", "/dev"};

// The slash is part of the comparison: "/dev/shm" is below "/dev", "/devices" is not.
bool Below(const std::string& mount, const std::string& root)
{
	return mount == root || mount.compare(0, root.size() + 1, root + "/") == 0;
}

}  // namespace

SystemFolders::SystemFolders()
{
	for (const char* root : kSystemRoots) {
		struct stat info;
		if (stat(root, &info) == 0)
			fDevices.insert(info.st_dev);
	}
	// "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw": the
	// third field is the device, the fifth the mount point.
	std::ifstream mounts("/proc/self/mountinfo");
	for (std::string line; std::getline(mounts, line);) {
		std::istringstream fields(line);
		std::string id, parent, device, root, point;
		fields >> id >> parent >> device >> root >> point;
		const size_t colon = device.find(':');
		if (colon == std::string::npos)
			continue;
		for (const char* system : kSystemRoots) {
			// "98:0" splits at the colon into makedev(98, 0), comparable with st_dev.
			if (Below(point, system))
				fDevices.insert(makedev(std::stoul(device.substr(0, colon)), std::stoul(device.substr(colon + 1))));
		}
	}
}

int SystemFolders::Open(int parent, const char* name, int flags) const
{
	open_how how;
	std::memset(&how, 0, sizeof(how));
	how.flags = uint64_t(flags);
	how.resolve = RESOLVE_NO_MAGICLINKS;
	int fd = int(syscall(SYS_openat2, parent, name, &how, sizeof(how)));
	// Without openat2 magic links are followed, but the device test below still applies.
	if (fd < 0 && errno == ENOSYS)
		fd = openat(parent, name, flags);
	// Tested on the open descriptor, so a name changed meanwhile cannot alter the answer.
	if (fd >= 0 && Holds(fd)) {
		close(fd);
		return -1;
	}
	return fd;
}

bool SystemFolders::Holds(int fd) const
{
	struct stat info;
	// A file whose device cannot be read counts as held, so Open refuses it.
	return fstat(fd, &info) != 0 || fDevices.count(info.st_dev) != 0;
}

}  // namespace saverhost
