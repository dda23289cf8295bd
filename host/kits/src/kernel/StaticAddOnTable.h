// SPDX-License-Identifier: MIT
#ifndef KITS_STATIC_ADD_ON_TABLE_H
#define KITS_STATIC_ADD_ON_TABLE_H

#include <host/StaticAddOns.h>

#include <memory>

namespace kits {

// The registered add-on of that very path, or null. Entries are never
// freed, so an image may keep pointing at the one it was loaded from.
std::shared_ptr<const StaticAddOn> FindStaticAddOn(const char* path);

// The registered add-on whose file the descriptor has open, or null.
std::shared_ptr<const StaticAddOn> StaticAddOnOfFile(int fd);

}  // namespace kits

#endif
