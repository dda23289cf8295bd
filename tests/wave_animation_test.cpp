// SPDX-License-Identifier: MIT
#include "QK_Quaver.h"
#include "SaverFixture.h"
#include "SettingsArchive.h"
#include "WaveModel.h"
#include "WaveEffect.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

using qktest::MainScreenScope;
using qktest::OffscreenView;
using qktest::PatternBitmap;

namespace {

using qktest::ModelOffset;

// The expected work bitmap: each row of the snapshot rotated over its whole
// padded length n, element by element.
std::vector<uint8> ExpectedFrame(const BBitmap& snapshot, int32 rows, const std::vector<int32>& offsets)
{
	size_t bpp = bytes_per_pixel_of(snapshot.ColorSpace());
	int32 n = static_cast<int32>(snapshot.BytesPerRow() / bpp);
	std::vector<uint8> out(static_cast<size_t>(rows) * snapshot.BytesPerRow());
	for (int32 r = 0; r < rows; r++) {
		const uint8* row = kits::RowOf(snapshot, r);
		for (int32 m = 0; m < n; m++) {
			int32 from = qktest::ModelSourceElement(m, offsets[r], n);
			std::memcpy(&out[(static_cast<size_t>(r) * n + m) * bpp], row + from * bpp, bpp);
		}
	}
	return out;
}

std::vector<uint8> RasterBytes(const BBitmap& raster)
{
	const uint8* bits = static_cast<const uint8*>(raster.Bits());
	return std::vector<uint8>(bits, bits + raster.BitsLength());
}

struct SaverRun {
	std::unique_ptr<QK_SS> saver;
	MainScreenScope screen;
	OffscreenView out;

	SaverRun(int32 width, int32 height, color_space space, int32 amplitude, int32 frequency, int32 pause)
		: saver(), screen(PatternBitmap(width, height, space)), out(width, height, space)
	{
		BMessage archive = qktest::Archive(amplitude, frequency, pause);
		saver = std::make_unique<QK_SS>(&archive, 1);
	}
};

}  // namespace

TEST(WaveOffsets, NamedAngles)
{
	// Rows chosen so that (r - counter) * frequency hits the named angles.
	struct Case {
		int32 r, counter, frequency, e, expected;
	} cases[] = {
		{3, 0, 30, 7, 7},     // k = 90: sine 1, offset e
		{1, 0, 30, 2, 0},     // k = 30: sine just below one half
		{1, 0, 30, 24, 11},
		{0, 1, 30, 24, -11},  // k = -30
		{6, 0, 30, 24, 0},    // k = 180
		{11, 0, 30, 2, -1},   // k = 330: sine just beyond -0.5
		{23, 0, 30, 2, 0},    // k = 690: sine just short of -0.5
		{0, 0, 8, 5, 0},
	};
	for (const Case& c : cases) {
		std::vector<int32> offsets(c.r + 1, 99);
		qk_fill_offsets(offsets.data(), c.r + 1, c.counter, c.frequency, c.e);
		EXPECT_EQ(offsets[c.r], c.expected) << "r " << c.r << " counter " << c.counter;
	}
}

TEST(WaveOffsets, PeriodsAndSmallEnvelopes)
{
	std::vector<int32> offsets(800);
	// With frequency 8 an envelope value of 1 leaves every row in place.
	qk_fill_offsets(offsets.data(), 800, 17, 8, 1);
	for (int32 o : offsets)
		EXPECT_EQ(o, 0);
	// Envelope 0 moves nothing.
	qk_fill_offsets(offsets.data(), 800, 17, 13, 0);
	for (int32 o : offsets)
		EXPECT_EQ(o, 0);
	// Frequency 30 repeats every 12 rows, frequency 1 every 360, with an odd e.
	qk_fill_offsets(offsets.data(), 800, 5, 30, 23);
	for (int32 r = 0; r + 12 < 800; r++)
		EXPECT_EQ(offsets[r], offsets[r + 12]) << r;
	qk_fill_offsets(offsets.data(), 800, 5, 1, 23);
	for (int32 r = 0; r + 360 < 800; r++)
		EXPECT_EQ(offsets[r], offsets[r + 360]) << r;
}

TEST(WaveOffsets, WrapNearTheIntegerLimit)
{
	std::vector<int32> offsets(64);
	for (int32 counter : {INT32_MAX, INT32_MIN, INT32_MAX - 3, -5}) {
		qk_fill_offsets(offsets.data(), 64, counter, 30, 24);
		for (int32 r = 0; r < 64; r++)
			EXPECT_EQ(offsets[r], ModelOffset(r, counter, 30, 24)) << counter << " " << r;
	}
	int32 envelope[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
	EXPECT_EQ(qk_envelope_at(envelope, 10, -1), 9);
	EXPECT_EQ(qk_envelope_at(envelope, 10, INT32_MIN), ((INT32_MIN % 10) + 10) % 10);
	EXPECT_EQ(qk_envelope_at(envelope, 10, INT32_MAX), INT32_MAX % 10);
}

TEST(WaveOffsets, KeptSinesGiveTheOffsetsOfAFreshComputation)
{
	// Frame after frame, across the 32-bit wrap, with jumps of the counter,
	// a changed frequency and envelope, and tables shorter than the rows.
	struct Step {
		int32 counter, frequency, e;
	} steps[] = {
		{INT32_MAX - 2, 8, 23}, {INT32_MAX - 1, 8, 23}, {INT32_MAX, 8, 22}, {INT32_MIN, 8, 21},
		{INT32_MIN + 1, 8, 2}, {INT32_MIN + 1, 30, 2}, {INT32_MIN + 2, 30, 24}, {17, 30, 24},
		{16, 30, 24}, {18, 7, 24}, {19, 7, 0}, {20, 1, 30},
	};
	for (int32 slotCount : {90, 89, 7, 1}) {
		std::vector<QK_SineSlot> slots(slotCount, QK_SineSlot{0, 0, 0.0});
		std::vector<int32> kept(90), fresh(90);
		for (const Step& s : steps) {
			qk_fill_offsets_kept(kept.data(), 90, s.counter, s.frequency, s.e, slots.data(), slotCount);
			for (int32 r = 0; r < 90; r++)
				fresh[r] = ModelOffset(r, s.counter, s.frequency, s.e);
			ASSERT_EQ(kept, fresh) << "slots " << slotCount << " counter " << s.counter;
		}
	}
}

TEST(WaveAnimation, FramesMatchTheWaveInEveryPixelSize)
{
	// 13 pixels wide, so 1- and 2-byte rows carry padding that rotates too.
	for (color_space space : {B_CMAP8, B_RGB15, B_RGB16, B_RGB32}) {
		SaverRun run(13, 40, space, 6, 30, 1);
		ASSERT_EQ(run.saver->StartSaver(&run.out.view, false), B_OK);
		BBitmap& snapshot = *run.saver->screenBitmap;
		const int32 envelope[] = {0, 0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0};
		for (int32 frame = 0; frame < 30; frame++) {
			run.saver->Draw(&run.out.view, frame);
			int32 counter = frame + 1;
			int32 e = envelope[counter % 14];
			std::vector<int32> offsets(40);
			for (int32 r = 0; r < 40; r++)
				offsets[r] = ModelOffset(r, counter, 30, e);
			std::vector<uint8> expected = ExpectedFrame(snapshot, 40, offsets);
			ASSERT_EQ(RasterBytes(*run.saver->workBitmap), expected) << space << " frame " << frame;
			// The view shows the work bitmap (same layout, so every byte).
			ASSERT_EQ(RasterBytes(run.out.raster), expected) << space << " frame " << frame;
		}
	}
}

TEST(WaveAnimation, PaddingRotatesIntoViewAtTheRowEdge)
{
	// CMAP8, 13 wide: n = 16, so a row moved left by 3 ends with the three
	// padding elements (zero) at its visible right edge.
	SaverRun run(13, 2, B_CMAP8, 1, 1, 1);
	ASSERT_EQ(run.saver->StartSaver(&run.out.view, false), B_OK);
	int32 offsets[2] = {3, -3};
	QK_RowShape shape = {2, 16, 16};
	qk_rotate_rows(run.saver->screenBits8, run.saver->workBits8, shape, offsets);
	const uint8* snap = run.saver->screenBits8;
	const uint8* work = run.saver->workBits8;
	for (int32 m = 0; m < 13; m++)
		EXPECT_EQ(work[m], snap[m + 3]) << m;
	EXPECT_EQ(work[10], 0);
	EXPECT_EQ(work[12], 0);
	EXPECT_EQ(work[13], snap[0]);
	EXPECT_EQ(work[15], snap[2]);
	// Right by 3: n-3, n-2, n-1 (padding), then 0, 1, ...
	EXPECT_EQ(work[16 + 0], 0);
	EXPECT_EQ(work[16 + 3], snap[16 + 0]);
	EXPECT_EQ(work[16 + 12], snap[16 + 9]);
}

TEST(WaveAnimation, EnvelopeOverTimeWithTheDefaults)
{
	// Largest displacement per frame with amplitude 24, frequency 8, pause 5.
	SaverRun run(64, 90, B_RGB32, 24, 8, 5);
	ASSERT_EQ(run.saver->StartSaver(&run.out.view, false), B_OK);
	for (int32 frame = 0; frame < 70; frame++) {
		run.saver->Draw(&run.out.view, frame);
		int32 counter = frame + 1;
		int32 largest = 0;
		for (int32 r = 0; r < 90; r++)
			largest = std::max(largest, std::abs(run.saver->rowOffsets[r]));
		int32 e = qk_envelope_at(run.saver->envelope, 58, counter);
		if (counter <= 5 || (counter >= 53 && counter <= 63)) {
			EXPECT_EQ(e, 0) << counter;
		} else if (counter == 6 || counter == 52 || counter == 64) {
			EXPECT_EQ(e, 1) << counter;
		} else if (counter == 29) {
			EXPECT_EQ(e, 24);
		}
		EXPECT_EQ(largest, std::max(0, e - 1)) << counter;
	}
}

TEST(WaveAnimation, FrameZeroDrawsTheSnapshotFirstAndLaterFramesDoNot)
{
	// Envelope 0 at the first counters: the computed frame equals the
	// snapshot, so the view must show the snapshot after frame 0.
	SaverRun run(20, 10, B_RGB32, 24, 8, 5);
	ASSERT_EQ(run.saver->StartSaver(&run.out.view, false), B_OK);
	std::vector<uint8> snapshot = RasterBytes(*run.saver->screenBitmap);
	run.saver->Draw(&run.out.view, 0);
	EXPECT_EQ(RasterBytes(run.out.raster), snapshot);

	// A view drawn in a mode that keeps what is there would show the
	// snapshot only if Draw painted it: scribble and redraw frame 0 only.
	std::memset(run.out.raster.Bits(), 0xab, run.out.raster.BitsLength());
	run.saver->Draw(&run.out.view, 1);
	EXPECT_EQ(RasterBytes(run.out.raster), snapshot) << "the computed frame covers the view";
	EXPECT_EQ(run.saver->counter, 2);
}

TEST(WaveAnimation, CounterWrapsPastTheIntegerLimit)
{
	SaverRun run(16, 30, B_RGB16, 3, 30, 2);
	ASSERT_EQ(run.saver->StartSaver(&run.out.view, false), B_OK);
	run.saver->counter = INT32_MAX - 2;
	const int32 envelope[] = {0, 0, 0, 1, 2, 3, 2, 1, 0, 0};
	for (int32 frame = 1; frame <= 6; frame++) {
		run.saver->Draw(&run.out.view, frame);
		int64_t counter = run.saver->counter;
		int32 e = envelope[((counter % 10) + 10) % 10];
		for (int32 r = 0; r < 30; r++)
			ASSERT_EQ(run.saver->rowOffsets[r], ModelOffset(r, counter, 30, e)) << counter;
	}
	EXPECT_EQ(run.saver->counter, INT32_MIN + 3);
}

TEST(WaveAnimation, ViewAndScreenOfDifferentSizesStayInsideBothBuffers)
{
	struct Case {
		int32 viewWidth, viewHeight;
	} cases[] = {{7, 5}, {13, 40}, {31, 64}, {1, 1}};
	for (color_space space : {B_CMAP8, B_RGB16, B_RGB32}) {
		for (const Case& c : cases) {
			MainScreenScope screen(PatternBitmap(13, 40, space));
			OffscreenView out(c.viewWidth, c.viewHeight, space);
			BMessage archive = qktest::Archive(30, 7, 1);
			QK_SS saver(&archive, 1);
			ASSERT_EQ(saver.StartSaver(&out.view, false), B_OK);
			for (int32 frame = 0; frame < 40; frame++)
				saver.Draw(&out.view, frame);
			// Rows both hold are rotated over the snapshot's row length.
			const BBitmap& snap = *saver.screenBitmap;
			size_t bpp = bytes_per_pixel_of(space);
			int32 n = snap.BytesPerRow() / static_cast<int32>(bpp);
			int32 rows = std::min(c.viewHeight, 40);
			int32 count = std::min(n, saver.workBitmap->BytesPerRow() / static_cast<int32>(bpp));
			for (int32 r = 0; r < rows; r++) {
				int32 o = ((saver.rowOffsets[r] % n) + n) % n;
				for (int32 m = 0; m < count; m++) {
					ASSERT_EQ(0, std::memcmp(kits::RowOf(*saver.workBitmap, r) + m * bpp,
						kits::RowOf(snap, r) + ((m + o) % n) * bpp, bpp));
				}
			}
			saver.StopSaver();
		}
	}
}
