// SPDX-License-Identifier: MIT
#include "FileRange.h"

#include <unistd.h>

#include <cerrno>

namespace kits {

// Reads with pread, so the descriptor's own file position neither matters nor moves, and callers
// sharing a descriptor do not disturb each other's place.
status_t ReadExactly(int fd, uint64 offset, void* buffer, size_t size)
{
	uint8* at = static_cast<uint8*>(buffer);
	while (size > 0) {
		ssize_t n = pread(fd, at, size, static_cast<off_t>(offset));
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0)
			return B_FILE_ERROR;
		if (n == 0)
			return B_BAD_DATA;
		at += n;
		size -= static_cast<size_t>(n);
		offset += static_cast<uint64>(n);
	}
	return B_OK;
}

}  // namespace kits
