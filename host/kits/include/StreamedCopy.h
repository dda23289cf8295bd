// SPDX-License-Identifier: MIT
#ifndef _STREAMED_COPY_H
#define _STREAMED_COPY_H

#include <SupportDefs.h>

#include <cstddef>

// The kits' own addition to the platform, beside RowBands.h: copies whose
// stores go past the caches, for rows written for someone else to read next
// (a display reading the frame as it is drawn), so that the caches keep what
// the next frame is made from.

// Whether a row loop's writes into target, bytes of them in all, are best
// streamed: target lies in a frame a display reads as it is drawn (whose
// rows the loop does not read again), and the processor has streamed stores.
bool rows_stream_into(const void* target, size_t bytes);

// Copies bytes bytes between buffers that do not overlap, streaming every
// whole 64-byte line of target (the parts of lines at either end go through
// the cache). Only within a band of run_row_bands, whose end orders the
// streamed stores before whatever follows.
void copy_streamed(void* target, const void* source, size_t bytes);

#endif
