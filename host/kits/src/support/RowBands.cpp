// SPDX-License-Identifier: MIT
#include <RowBands.h>

#include <host/WorkerPool.h>

#include "../interface/ShownFrame.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A loop that follows a reader goes in parts of about this much memory
// read and written, at most this many: each part waits for its rows once.
const size_t kFollowedPart = size_t(4) << 20;
const size_t kMostParts = 16;

void RunOn(int threads, size_t first, size_t end, row_band_hook hook, void* data)
{
	kits::ForEachBandOn(threads, end - first, [first, hook, data](size_t a, size_t b) {
		hook(data, static_cast<int32>(first + a), static_cast<int32>(first + b));
		// A band's streamed stores (copy_streamed) are done before it is.
#if defined(__SSE2__)
		_mm_sfence();
#endif
	});
}

}  // namespace

void run_row_bands(int32 rows, size_t bytesPerRow, row_band_hook hook, void* data)
{
	if (rows <= 0 || hook == NULL)
		return;
	const size_t count = static_cast<size_t>(rows);
	const size_t touched = bytesPerRow > SIZE_MAX / count ? SIZE_MAX : count * bytesPerRow;
	// The saver's frame may be what a display reads: a loop over its rows
	// follows the display's read of the frame before from the top, part by
	// part, on this thread alone. The display reads on one thread, at about
	// the pace of one thread's copy, so that more threads would end the loop
	// no sooner than the read it follows (measured at 5120x2880 and
	// 7680x4320: the same frame rate on one thread as on three, for a third
	// less CPU). Any other loop waits for the whole frame first.
	int32 frameRows = 0;
	kits::RowsWait wait = kits::TakeShownFrameWait(&frameRows);
	if (wait && frameRows != rows) {
		wait(kits::kAllRows);
		wait = nullptr;
	}
	if (!wait) {
		RunOn(kits::ThreadsFor(touched), 0, count, hook, data);
		return;
	}
	const size_t parts = std::clamp<size_t>(touched / kFollowedPart, 1, std::min(count, kMostParts));
	for (size_t part = 0; part < parts; part++) {
		const size_t first = count * part / parts, end = count * (part + 1) / parts;
		wait(static_cast<int32>(end));
		RunOn(1, first, end, hook, data);
	}
}
