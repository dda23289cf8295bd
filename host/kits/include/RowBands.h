// SPDX-License-Identifier: MIT
#ifndef _ROW_BANDS_H
#define _ROW_BANDS_H

#include <SupportDefs.h>

// The kits' own addition to the platform: a loop over rows that do not
// depend on one another, handed to the kits' worker threads where it is
// large enough to be worth them.

// Works on the rows [firstRow, endRow).
typedef void (*row_band_hook)(void* data, int32 firstRow, int32 endRow);

// Calls hook over bands of consecutive rows that together cover [0, rows)
// once each, some of them on other threads at the same time, and returns
// once all are done. bytesPerRow is the memory one row reads and writes, from
// which the kits decide how many threads the loop is worth: a small one runs
// on the calling thread alone, in order. hook must not throw, and no row may
// write what another row reads or writes.
//
// Where a saver's frame is what a display reads as it is drawn (the host
// made the view's raster the display's image, and the frame bitmap lies over
// it), a loop over as many rows as the frame has is taken to write row r of
// the frame in row r, the whole row: it runs from the top on the calling
// thread, each band once the display has read those rows of the frame
// before. (Where the display keeps each frame until it lets it go, the
// frame's pixels may be another of its buffers from one frame to the next:
// what such a loop does not write is not the frame before.) Any other loop
// waits until the display has read the whole frame, and finds the frame
// before in it. A saver writes such a frame through drawing or these loops,
// so that the kits know when.
void run_row_bands(int32 rows, size_t bytesPerRow, row_band_hook hook, void* data);

#endif
