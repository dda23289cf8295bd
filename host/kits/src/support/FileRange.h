// SPDX-License-Identifier: MIT
#ifndef KITS_FILE_RANGE_H
#define KITS_FILE_RANGE_H

#include <SupportDefs.h>

#include <cstddef>

namespace kits {

// Reads exactly size bytes at offset, retrying interrupted and short reads:
// B_OK, B_BAD_DATA when the file ends first, B_FILE_ERROR when a read fails.
status_t ReadExactly(int fd, uint64 offset, void* buffer, size_t size);

// Whether size bytes at offset lie within a file of fileSize bytes; offsets
// and sizes come from the file itself, so the sum is never formed.
inline bool InsideFile(uint64 offset, uint64 size, uint64 fileSize)
{
	return offset <= fileSize && size <= fileSize - offset;
}

}  // namespace kits

#endif
