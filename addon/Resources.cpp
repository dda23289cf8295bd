// SPDX-License-Identifier: MIT
// The add-on's resources, kept inside the add-on file in the section the
// kits' storage code reads them from (see host/Resources.h of the kits):
// only the file-type entry, so the file manager's icon is the one kept for
// executables.

#include <SupportDefs.h>

#include <bit>
#include <cstddef>

static_assert(std::endian::native == std::endian::little);

namespace {

struct QK_TypeResourceBlock {
	char magic[4];
	uint32 version;
	uint32 count;
	uint32 type;
	int32 id;
	uint32 nameLength;
	uint32 dataLength;
	char name[sizeof("BEOS:TYPE")];
	char data[sizeof("application/x-vnd.Be-elfexecutable")];
};

// The block's layout has no gaps between its fields.
static_assert(offsetof(QK_TypeResourceBlock, name) == 28);

__attribute__((section(".rsrc"), used)) const QK_TypeResourceBlock kQKResources = {
	{'R', 'S', 'R', 'C'},
	1,
	1,
	'MIMS',
	2,
	sizeof("BEOS:TYPE"),
	sizeof("application/x-vnd.Be-elfexecutable"),
	"BEOS:TYPE",
	"application/x-vnd.Be-elfexecutable",
};

}  // namespace
