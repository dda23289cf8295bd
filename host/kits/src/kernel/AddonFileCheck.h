// SPDX-License-Identifier: MIT
#ifndef KITS_ADDON_FILE_CHECK_H
#define KITS_ADDON_FILE_CHECK_H

#include <string>

namespace kits {

// Whether the file at path is a whole ELF shared object for this machine:
// its header, its program headers and the file bytes of every segment lie
// inside the file. The dynamic loader maps a file without looking at its
// length, so a truncated copy would fault on the first page past its end;
// such a file is refused here instead. False with a short reason.
bool CheckAddonFile(const char* path, std::string* reason);

}  // namespace kits

#endif
