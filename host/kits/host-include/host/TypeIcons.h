// SPDX-License-Identifier: MIT
#ifndef KITS_HOST_TYPE_ICONS_H
#define KITS_HOST_TYPE_ICONS_H

#include <SupportDefs.h>

namespace kits {

// The 32x32 B_CMAP8 icon (1024 bytes, row by row) that the kits keep for a
// file type, matched without regard to case; NULL for a type without one.
// Pixels around the drawing are B_TRANSPARENT_MAGIC_CMAP8.
const uint8* LargeTypeIcon(const char* mimeType);

}  // namespace kits

#endif
