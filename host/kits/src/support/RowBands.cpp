// SPDX-License-Identifier: MIT
#include <RowBands.h>

#include <host/WorkerPool.h>

#include <cstdint>

// Hands the rows to ForEachBand and passes each band to the hook as row numbers.
void run_row_bands(int32 rows, size_t bytesPerRow, row_band_hook hook, void* data)
{
	if (rows <= 0 || hook == NULL)
		return;
	const size_t count = static_cast<size_t>(rows);
	// Saturates, since a wrapped product would make a huge job look small.
	const size_t touched = bytesPerRow > SIZE_MAX / count ? SIZE_MAX : count * bytesPerRow;
	kits::ForEachBand(count, touched,
		[hook, data](size_t first, size_t end) {
			hook(data, static_cast<int32>(first), static_cast<int32>(end));
		});
}
