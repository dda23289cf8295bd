// SPDX-License-Identifier: MIT
// PNG pictures used as the screen: any bytes give a picture within the
// size limits, or a reason; never a read or a write out of bounds.

#include "core/Failure.h"
#include "io/PngFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static int fd = memfd_create("picture.png", MFD_CLOEXEC);
	static const std::string path = "/proc/self/fd/" + std::to_string(fd);
	if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
		std::abort();
	std::unique_ptr<BBitmap> picture;
	try {
		picture = saverhost::ReadPng(path);
	} catch (const saverhost::Failure& failure) {
		if (std::string(failure.what()).empty())
			std::abort();
		return 0;
	}
	if (picture == nullptr)
		std::abort();
	const int32 width = picture->Bounds().IntegerWidth() + 1;
	const int32 height = picture->Bounds().IntegerHeight() + 1;
	if (width < 1 || height < 1 || width > 16384 || height > 16384
		|| int64_t(width) * height > int64_t(8192) * 8192 || picture->ColorSpace() != B_RGB32)
		std::abort();
	return 0;
}
