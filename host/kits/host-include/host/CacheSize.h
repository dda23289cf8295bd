// SPDX-License-Identifier: MIT
#ifndef KITS_HOST_CACHE_SIZE_H
#define KITS_HOST_CACHE_SIZE_H

#include <cstddef>

namespace kits {

// The size in bytes of the largest data cache the kernel describes in
// folder (a processor's cache folder: index0, index1, ... each with its
// level, type and size), or 0 when it describes none.
size_t CacheBytesIn(const char* folder);

// The last-level cache of this machine: as the kernel describes it for the
// first processor, else as the C library reports it, else 0.
size_t LastLevelCacheBytes();

}  // namespace kits

#endif
