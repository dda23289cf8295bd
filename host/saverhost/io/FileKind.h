// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_FILE_KIND_H
#define SAVERHOST_FILE_KIND_H

#include <sys/stat.h>

namespace saverhost {

// What a file that is not a regular one is, for a line that refuses it:
// "a folder", "a FIFO", ...
inline const char* FileKind(mode_t mode)
{
	if (S_ISDIR(mode))
		return "a folder";
	if (S_ISFIFO(mode))
		return "a FIFO";
	if (S_ISCHR(mode) || S_ISBLK(mode))
		return "a device";
	if (S_ISSOCK(mode))
		return "a socket";
	return "a special file";
}

}  // namespace saverhost

#endif
