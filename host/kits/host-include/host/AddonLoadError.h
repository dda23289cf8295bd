// SPDX-License-Identifier: MIT
#ifndef KITS_HOST_ADDON_LOAD_ERROR_H
#define KITS_HOST_ADDON_LOAD_ERROR_H

namespace kits {

// Why the last load_add_on or get_image_symbol on this thread failed, in a
// few words without the file's name ("not a shared object", "truncated: ...",
// "a data symbol, not a function"); empty after a success.
const char* AddonLoadError();

}  // namespace kits

#endif
