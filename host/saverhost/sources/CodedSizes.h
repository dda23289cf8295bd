// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_CODED_SIZES_H
#define SAVERHOST_CODED_SIZES_H

// The size a HEIF's or AVIF's coded picture really has, read from its
// codec's own headers: the decoder allocates by these, whatever size the
// file's boxes claim, so a few kilobytes that say 64x64 could have it make a
// 65536x65536 frame.

#include <SupportDefs.h>

#include <cstddef>
#include <optional>

namespace saverhost {

struct CodedSize {
	uint32 width = 0, height = 0;
};

// From an hvcC box's contents: its sequence parameter set's luma size. None
// where it holds none that can be read.
std::optional<CodedSize> HevcCodedSize(const uint8* hvcc, size_t size);

// From AV1 OBUs (an av1C box's configuration OBUs, or an item's data): the
// sequence header's largest frame. None where there is no sequence header.
std::optional<CodedSize> Av1CodedSize(const uint8* obus, size_t size);

}  // namespace saverhost

#endif
