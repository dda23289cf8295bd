// SPDX-License-Identifier: MIT
#ifndef KITS_HOST_RESOURCES_H
#define KITS_HOST_RESOURCES_H

#include <SupportDefs.h>

#include <vector>

// Where a file keeps its resources: an ELF section named ".rsrc" of the file
// itself (ELF32 or ELF64, little-endian), so they travel with every copy of
// the file and survive strip (the section is allocated). A file that is not
// such an ELF file, or has no such section, has no resources.
//
// The section holds one block, all integers little-endian:
//   char   magic[4]       "RSRC"
//   uint32 version        1
//   uint32 count          number of entries
// then `count` entries, each starting on a 4-byte boundary of the block:
//   uint32 type           type code, e.g. 'MIMS'
//   int32  id
//   uint32 nameLength     bytes of the name including its terminating NUL
//   uint32 dataLength     bytes of the data
//   char   name[nameLength]
//   uint8  data[dataLength]
// A file's type is the resource 'MIMS' "BEOS:TYPE" (a NUL-terminated MIME
// string; id 2 by convention); its own icons are 'ICON' "QK:icon:32"
// (32x32) and 'MICN' "QK:icon:16" (16x16), B_CMAP8 pixels row by row
// without padding. Files are outside input: a block that breaks any of
// these rules, or an ELF file whose headers point outside the file, is
// rejected whole.

namespace kits {

const char kResourceSection[] = ".rsrc";
const char kResourceMagic[4] = {'R', 'S', 'R', 'C'};
const uint32 kResourceVersion = 1;

// The data of the first resource of the given type and name in the open file
// fd. B_OK; B_NAME_NOT_FOUND when the file carries no such resource or no
// resources at all; B_BAD_DATA when its ELF headers or its resource block
// are malformed; B_FILE_ERROR when it cannot be read.
status_t ReadResource(int fd, type_code type, const char* name, std::vector<uint8>& data);

}  // namespace kits

#endif
