// SPDX-License-Identifier: MIT
#ifndef KITS_BITMAP_PAGES_H
#define KITS_BITMAP_PAGES_H

#include <cstddef>

namespace kits {

// The buffers of large bitmaps, straight from the system: zero already,
// aligned to huge pages, faulted in, in small pages until the host says the
// long run of frames has begun (SettleBitmapPages). NULL where mappings
// cannot be had.
void* MapBitmapBlock(size_t bytes);
void UnmapBitmapBlock(void* block, size_t bytes);
// (SmallPagesUntilSettled, ForgetPages and SettleBitmapPages are the
// host's, in host/BitmapMemory.h.)

// From this size on a bitmap's buffer is mapped.
constexpr size_t kMappedBitmapBytes = size_t(2) << 20;

}  // namespace kits

#endif
