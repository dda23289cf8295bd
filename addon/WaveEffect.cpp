// SPDX-License-Identifier: MIT
// The full run: start (capture, buffers, envelope) and the frame step.

#include "QK_Quaver.h"
#include "RowCopy.h"
#include "WaveEffect.h"

#include <RowBands.h>
#include <Screen.h>
#include <StreamedCopy.h>

#include <algorithm>
#include <cmath>
#include <new>

static const double kPi = 3.141592653589793;

// One rotation pass, as the rows' bands see it.
template <typename Pixel>
struct QK_RotatePass {
	const Pixel* source;
	Pixel* target;
	const QK_RowShape* shape;
	const int32* offsets;
	int32 count;
	bool stream;  // the rows are read next by someone else, past the caches
};

// Rows [first, end) of a pass. Each row reads its own source row and writes
// its own target row only, so bands may run at the same time.
template <typename Pixel>
static void rotate_band(void* data, int32 first, int32 end)
{
	const QK_RotatePass<Pixel>& pass = *static_cast<const QK_RotatePass<Pixel>*>(data);
	const QK_RowShape& shape = *pass.shape;
	const int32 n = shape.sourceStride;
	const int32 count = pass.count;
	for (int32 r = first; r < end; r++) {
		const Pixel* from = qk_row(pass.source, shape.sourceStride, shape.rows, r);
		Pixel* to = qk_row(pass.target, shape.targetStride, shape.rows, r);
		int32 o = pass.offsets[r] % n;
		if (o < 0)
			o += n;
		// Two block copies: the row's tail from o, then its head.
		int32 split = std::min(count, n - o);
		void (*copy)(void*, const void*, size_t) = pass.stream ? copy_streamed : qk_copy_span;
		copy(to, from + o, static_cast<size_t>(split) * sizeof(Pixel));
		if (count > split)
			copy(to + split, from, static_cast<size_t>(count - split) * sizeof(Pixel));
	}
}

template <typename Pixel>
static void rotate_rows_of(const Pixel* source, Pixel* target, const QK_RowShape& shape,
	const int32* offsets)
{
	const int32 n = shape.sourceStride;
	if (n <= 0 || shape.targetStride <= 0 || shape.rows <= 0)
		return;
	const int32 count = std::min(n, shape.targetStride);
	const size_t written = static_cast<size_t>(shape.rows) * static_cast<size_t>(count) * sizeof(Pixel);
	QK_RotatePass<Pixel> pass = {source, target, &shape, offsets, count, rows_stream_into(target, written)};
	// A row reads count pixels and writes as many.
	run_row_bands(shape.rows, 2 * static_cast<size_t>(pass.count) * sizeof(Pixel),
		rotate_band<Pixel>, &pass);
}

void qk_rotate_rows(const uint8* source, uint8* target, const QK_RowShape& shape,
	const int32* offsets)
{
	rotate_rows_of(source, target, shape, offsets);
}

void qk_rotate_rows(const uint16* source, uint16* target, const QK_RowShape& shape,
	const int32* offsets)
{
	rotate_rows_of(source, target, shape, offsets);
}

void qk_rotate_rows(const uint32* source, uint32* target, const QK_RowShape& shape,
	const int32* offsets)
{
	rotate_rows_of(source, target, shape, offsets);
}

// k of row r; unsigned so that the product wraps instead of overflowing.
static int32 phase_of(int32 r, int32 counter, int32 frequency)
{
	return static_cast<int32>(
		(static_cast<uint32>(r) - static_cast<uint32>(counter)) * static_cast<uint32>(frequency));
}

static double sine_of(int32 k)
{
	double angle = (kPi * k) / 180.0;
	return std::sin(angle);
}

void qk_fill_offsets(int32* offsets, int32 rows, int32 counter, int32 frequency, int32 e)
{
	for (int32 r = 0; r < rows; r++)
		offsets[r] = static_cast<int32>(sine_of(phase_of(r, counter, frequency)) * e);
}

void qk_fill_offsets_kept(int32* offsets, int32 rows, int32 counter, int32 frequency, int32 e,
	QK_SineSlot* slots, int32 slotCount)
{
	if (slots == NULL || slotCount <= 0) {
		qk_fill_offsets(offsets, rows, counter, frequency, e);
		return;
	}
	// Row r goes to slot (r - counter) mod slotCount, so that a row's sine
	// sits where the next frame looks for it one row further down. Which slot
	// a row takes only matters for speed: a slot is used only when its k
	// matches.
	uint32 slot = (0u - static_cast<uint32>(counter)) % static_cast<uint32>(slotCount);
	for (int32 r = 0; r < rows; r++) {
		const int32 k = phase_of(r, counter, frequency);
		QK_SineSlot& kept = slots[slot];
		if (!kept.filled || kept.k != k) {
			kept.k = k;
			kept.sine = sine_of(k);
			kept.filled = 1;
		}
		offsets[r] = static_cast<int32>(kept.sine * e);
		if (++slot == static_cast<uint32>(slotCount))
			slot = 0;
	}
}

int32 qk_pixel_size(color_space space)
{
	switch (space) {
		case B_CMAP8:
			return 1;
		case B_RGB15:
		case B_RGB16:
			return 2;
		case B_RGB32:
			return 4;
		default:
			return 0;
	}
}

int32 qk_envelope_length(int32 amplitude, int32 pause)
{
	return 2 * (amplitude + pause);
}

void qk_fill_envelope(int32* envelope, int32 amplitude, int32 pause)
{
	// Rest, rising ramp 0 ... A - 1, falling ramp A ... 1, rest.
	const int32 A = amplitude;
	const int32 P = pause;
	const int32 length = qk_envelope_length(A, P);
	for (int32 i = 0; i < length; i++) {
		if (i < P)
			envelope[i] = 0;
		else if (i < P + A)
			envelope[i] = i - P;
		else if (i < P + 2 * A)
			envelope[i] = A - (i - P - A);
		else
			envelope[i] = 0;
	}
}

int32 qk_envelope_at(const int32* envelope, int32 length, int32 counter)
{
	int32 index = counter % length;
	if (index < 0)
		index += length;
	return envelope[index];
}

status_t QK_SS::startFullRun(BView* view)
{
	view->SetDrawingMode(B_OP_COPY);
	BRect bounds = view->Bounds();
	height = static_cast<int32>(bounds.bottom - bounds.top) + 1;
	width = static_cast<int32>(bounds.right - bounds.left) + 1;

	// A start that follows another without a stop gives up the old tables.
	releaseTables();
	if (height < 1 || width < 1)
		return B_ERROR;

	rowOffsets = new (std::nothrow) int32[height];
	if (rowOffsets == NULL)
		return B_ERROR;
	rowSines = new (std::nothrow) QK_SineSlot[height]();
	if (rowSines == NULL)
		return B_ERROR;

	// The panel may write the settings from its window thread: hold them
	// still while the envelope is sized and filled from them.
	Lock();
	envelopeLength = qk_envelope_length(amplitude, pause);
	envelope = new (std::nothrow) int32[envelopeLength];
	if (envelope != NULL)
		makeAll();
	Unlock();
	if (envelope == NULL)
		return B_ERROR;

	releaseBitmaps();

	BScreen screen(B_MAIN_SCREEN_ID);
	BRect frame = screen.Frame();
	colorSpace = screen.ColorSpace();
	pixelSize = qk_pixel_size(colorSpace);
	if (pixelSize == 0)
		return B_ERROR;

	screenBitmap = new (std::nothrow) BBitmap(frame, colorSpace);
	if (screenBitmap == NULL || screenBitmap->Bits() == NULL)
		return B_ERROR;
	screen.ReadBitmap(screenBitmap, true, NULL);

	workBitmap = new (std::nothrow) BBitmap(BRect(0, 0, width - 1, height - 1), colorSpace);
	if (workBitmap == NULL || workBitmap->Bits() == NULL)
		return B_ERROR;

	screenBits8 = workBits8 = NULL;
	screenBits16 = workBits16 = NULL;
	screenBits32 = workBits32 = NULL;
	switch (pixelSize) {
		case 1:
			screenBits8 = static_cast<uint8*>(screenBitmap->Bits());
			workBits8 = static_cast<uint8*>(workBitmap->Bits());
			break;
		case 2:
			screenBits16 = static_cast<uint16*>(screenBitmap->Bits());
			workBits16 = static_cast<uint16*>(workBitmap->Bits());
			break;
		default:
			screenBits32 = static_cast<uint32*>(screenBitmap->Bits());
			workBits32 = static_cast<uint32*>(workBitmap->Bits());
			break;
	}

	// Both bitmaps are addressed with the snapshot's row length; where the
	// view and the screen differ, only what both hold is touched.
	rowShape.rows = std::min(height, screenBitmap->Bounds().IntegerHeight() + 1);
	rowShape.sourceStride = screenBitmap->BytesPerRow() / pixelSize;
	rowShape.targetStride = workBitmap->BytesPerRow() / pixelSize;

	SetTickSize(tickSize);
	running = true;
	return B_OK;
}

void QK_SS::makeAll()
{
	qk_fill_envelope(envelope, amplitude, pause);
}

void QK_SS::quaver(BView* view)
{
	counter = static_cast<int32>(static_cast<uint32>(counter) + 1u);
	const int32 e = qk_envelope_at(envelope, envelopeLength, counter);

	if (pixelSize != 0) {
		Lock();
		int32 step = frequency;
		Unlock();
		qk_fill_offsets_kept(rowOffsets, height, counter, step, e, rowSines, height);
		if (pixelSize == 1)
			qk_rotate_rows(screenBits8, workBits8, rowShape, rowOffsets);
		else if (pixelSize == 2)
			qk_rotate_rows(screenBits16, workBits16, rowShape, rowOffsets);
		else
			qk_rotate_rows(screenBits32, workBits32, rowShape, rowOffsets);
	}
	view->DrawBitmapAsync(workBitmap);
}

void QK_SS::drawFullRun(BView* view, int32 frame)
{
	// Only a start that went all the way draws: a failed one may have given
	// up the tables while the bitmaps of an earlier run are still held.
	if (!running)
		return;
	if (frame == 0)
		view->DrawBitmap(screenBitmap);
	quaver(view);
	view->Sync();
}

void QK_SS::releaseTables()
{
	delete[] rowOffsets;
	rowOffsets = NULL;
	delete[] rowSines;
	rowSines = NULL;
	delete[] envelope;
	envelope = NULL;
}

void QK_SS::releaseBitmaps()
{
	delete workBitmap;
	workBitmap = NULL;
	delete screenBitmap;
	screenBitmap = NULL;
}
