// SPDX-License-Identifier: MIT
#ifndef KITS_BLOCK_COPY_H
#define KITS_BLOCK_COPY_H

#include <cstddef>

namespace kits {

// Copies a drawing's rows into a view's raster. A drawing of at least
// Threshold() bytes is written past the caches: the raster is read next by
// whoever shows it, not by us, and the buffers the next frame is made from
// stay cached.
class BlockCopy {
public:
	explicit BlockCopy(size_t totalBytes) : BlockCopy(totalBytes, Threshold()) {}
	BlockCopy(size_t totalBytes, size_t threshold);

	void Copy(void* dst, const void* src, size_t bytes) const;
	// Once after the last Copy: streamed stores are ordered before later ones.
	void Finish() const;

	// The size from which copies stream: a sixth of the last-level cache,
	// or KITS_STREAM_BYTES when set (0: never), to measure either way.
	static size_t Threshold();
	// The same for rows written straight into a frame that a display reads
	// as it is drawn: every size streams (measured faster with streamed
	// stores from 320x200 to 7680x4320, the display's read coming from
	// memory either way), or KITS_STREAM_BYTES when set.
	static size_t ShownThreshold();

private:
	// Read only where streamed stores exist.
	[[maybe_unused]] bool fStream;
};

}  // namespace kits

#endif
