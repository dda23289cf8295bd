// SPDX-License-Identifier: MIT
// Pictures of the kinds saverhost decodes itself (JPEG with its EXIF
// orientation, WebP still and animated, GIF): any bytes give an upright
// picture within the size limits, or a reason; never a read or a write out
// of bounds. An input of odd length is decoded to fit a small frame, as on
// a display. Of HEIF and AVIF only the reading of their boxes is ours (what
// would be decoded, checked before libheif is given the file); libheif and
// its codecs are not run.

#include "core/Failure.h"
#include "sources/HeifLayout.h"
#include "sources/PictureFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void CheckFailure(const saverhost::Failure& failure)
{
	if (failure.Status() != saverhost::kExitBadInput || std::strlen(failure.what()) == 0
		|| std::strchr(failure.what(), '\n') != nullptr)
		std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size >= 8 && std::memcmp(data + 4, "ftyp", 4) == 0) {
		try {
			saverhost::CheckHeifLayout(saverhost::ReadHeifLayout(data, size));
		} catch (const saverhost::Failure& failure) {
			CheckFailure(failure);
		}
		return 0;
	}
	const std::vector<uint8> bytes(data, data + size);
	std::optional<saverhost::Size> fitInto;
	if (size % 2 == 1)
		fitInto = saverhost::Size{37, 23};
	try {
		std::unique_ptr<BBitmap> picture = saverhost::DecodePicture(bytes, fitInto);
		const int32 width = picture->Bounds().IntegerWidth() + 1;
		const int32 height = picture->Bounds().IntegerHeight() + 1;
		if (width < 1 || height < 1 || width > 16384 || height > 16384
			|| int64_t(width) * height > int64_t(8192) * 8192 || picture->ColorSpace() != B_RGB32)
			std::abort();
		const uint8* bits = static_cast<const uint8*>(picture->Bits());
		for (int32 y = 0; y < height; y++) {
			for (int32 x = 0; x < width; x++) {
				if (bits[size_t(y) * picture->BytesPerRow() + size_t(x) * 4 + 3] != 255)
					std::abort();
			}
		}
	} catch (const saverhost::Failure& failure) {
		CheckFailure(failure);
	}
	return 0;
}
