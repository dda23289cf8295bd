#ifndef QK_WAVE_EFFECT_H
#define QK_WAVE_EFFECT_H

#include <SupportDefs.h>

// The shape of one rotation pass, in pixels (elements): how many rows, the
// distance between rows of each buffer, and how many elements of a source
// row take part in its rotation (the whole row, padding included).
struct QK_RowShape {
	int32 rows;
	int32 sourceStride;
	int32 targetStride;
	int32 sourceLength;
	int32 targetLength;
};

// Target row r becomes source row r rotated left by offsets[r] elements
// (right when negative), with wrap-around over sourceLength elements; only
// the first targetLength elements of a target row are written.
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

// envelope[counter mod length], the remainder taken in 0 ... length - 1.
int32 qk_envelope_at(const int32* envelope, int32 length, int32 counter);

#endif
