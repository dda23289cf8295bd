// SPDX-License-Identifier: MIT
// The resources inside a file: any bytes give a resource, "none" or "bad
// data", never a read outside what the file holds.

#include <host/Resources.h>

#include <TypeConstants.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static int fd = memfd_create("resources", MFD_CLOEXEC);
	if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
		std::abort();
	const struct {
		type_code type;
		const char* name;
	} kWanted[] = {{'MIMS', "BEOS:TYPE"}, {'ICON', "QK:icon:32"}, {'MICN', "QK:icon:16"}};
	for (const auto& wanted : kWanted) {
		std::vector<uint8> found;
		status_t status = kits::ReadResource(fd, wanted.type, wanted.name, found);
		if (status != B_OK && status != B_NAME_NOT_FOUND && status != B_BAD_DATA)
			std::abort();
		if (status == B_OK && found.size() > size)
			std::abort();
	}
	return 0;
}
