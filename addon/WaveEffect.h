// SPDX-License-Identifier: MIT
#ifndef QK_WAVE_EFFECT_H
#define QK_WAVE_EFFECT_H

#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include <cstddef>

// The shape of one rotation pass, in pixels (elements): how many rows and
// the distance between rows of each buffer. A source row takes part in its
// rotation whole, padding included.
struct QK_RowShape {
	int32 rows;
	int32 sourceStride;
	int32 targetStride;
};

// Row r of a buffer whose rows lie stride elements apart, or NULL when the
// buffer has no row r.
template <typename Pixel>
inline Pixel* qk_row(Pixel* first, int32 stride, int32 rows, int32 r)
{
	if (first == NULL || r < 0 || r >= rows)
		return NULL;
	return first + static_cast<size_t>(r) * static_cast<size_t>(stride);
}

// Target row r becomes source row r rotated left by offsets[r] elements
// (right when negative), with wrap-around over sourceStride elements; only
// the elements both rows hold are written.
void qk_rotate_rows(const uint8* source, uint8* target, const QK_RowShape& shape,
	const int32* offsets);
void qk_rotate_rows(const uint16* source, uint16* target, const QK_RowShape& shape,
	const int32* offsets);
void qk_rotate_rows(const uint32* source, uint32* target, const QK_RowShape& shape,
	const int32* offsets);

// One frame's row table: offsets[r] = trunc(sin(pi * k / 180) * e) with
// k = (r - counter) * frequency, all in wrapping 32-bit arithmetic.
void qk_fill_offsets(int32* offsets, int32 rows, int32 counter, int32 frequency, int32 e);

// The sine of one angle of the wave, kept from one frame to the next. A row's
// sine depends only on its k, and the wave moves one row per frame, so each
// frame finds all but one of its sines among those of the frame before.
struct QK_SineSlot {
	int32 k;
	int32 filled;
	double sine;
};

// The same offsets as qk_fill_offsets, with the sines taken from slots
// (slotCount of them, zeroed before first use) where they are already there
// and kept there otherwise. The saving shows when slotCount >= rows.
void qk_fill_offsets_kept(int32* offsets, int32 rows, int32 counter, int32 frequency, int32 e,
	QK_SineSlot* slots, int32 slotCount);

// Bytes of one pixel in the colour spaces the wave handles; 0 for any other.
int32 qk_pixel_size(color_space space);

// The envelope of one swell: its number of entries, and the entries: a rest
// of pause zeros, a rise 0 ... amplitude - 1, a fall amplitude ... 1, a rest.
int32 qk_envelope_length(int32 amplitude, int32 pause);
void qk_fill_envelope(int32* envelope, int32 amplitude, int32 pause);

// envelope[counter mod length], the remainder taken in 0 ... length - 1.
int32 qk_envelope_at(const int32* envelope, int32 length, int32 counter);

#endif
