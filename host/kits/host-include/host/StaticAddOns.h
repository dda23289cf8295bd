// SPDX-License-Identifier: MIT
#ifndef KITS_HOST_STATIC_ADD_ONS_H
#define KITS_HOST_STATIC_ADD_ONS_H

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace kits {

// An add-on linked into the program itself, for hosts that cannot load code
// from a file (a page has no dlopen to rely on).
struct StaticAddOn {
	struct Symbol {
		std::string name;
		void* address;
	};

	// What load_add_on takes and get_image_info gives as its name.
	std::string path;
	// All that get_image_symbol finds in it.
	std::vector<Symbol> symbols;
	// Its resources, as the block that a file's resource section holds (see
	// host/Resources.h); the storage kit reads them for the file at path,
	// which the host provides, in place of that file's contents.
	std::vector<uint8> resources;
};

// Makes load_add_on(path) load the add-on without opening a file; a later
// one with the same path replaces it for later loads. B_BAD_VALUE for an
// empty path, or a path that does not fit an image_info.
status_t RegisterStaticAddOn(StaticAddOn addOn);

}  // namespace kits

#endif
