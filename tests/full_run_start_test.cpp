// SPDX-License-Identifier: MIT
#include "QK_Quaver.h"
#include "SaverFixture.h"
#include "SettingsArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using qktest::MainScreenScope;
using qktest::OffscreenView;
using qktest::PatternBitmap;

namespace {

// Builds a saver from a settings archive that holds the given amplitude and pause. The archive is
// a local that dies on return, so the saver can use it only while it is being constructed.
std::unique_ptr<QK_SS> MakeSaver(int32 amplitude = 24, int32 pause = 5)
{
	BMessage archive = qktest::Archive(amplitude, 8, pause);
	return std::make_unique<QK_SS>(&archive, 1);
}

// Copies the table out so that it can be compared as a whole. It needs a started saver: StopSaver
// sets envelope to null, so call this before the stop.
std::vector<int32> EnvelopeOf(const QK_SS& saver)
{
	return std::vector<int32>(saver.envelope, saver.envelope + saver.envelopeLength);
}

}  // namespace

TEST(FullRunStart, MeasuresTheViewAndSetsTheTick)
{
	MainScreenScope screen(PatternBitmap(640, 480, B_RGB32));
	OffscreenView out(640, 480, B_RGB32);
	// Set to something other than B_OP_COPY beforehand, so that the check after the start proves
	// StartSaver changed the mode.
	out.view.SetDrawingMode(B_OP_OVER);
	auto saver = MakeSaver();
	ASSERT_EQ(saver->StartSaver(&out.view, false), B_OK);
	EXPECT_EQ(saver->width, 640);
	EXPECT_EQ(saver->height, 480);
	EXPECT_EQ(out.view.DrawingMode(), B_OP_COPY);
	EXPECT_EQ(saver->TickSize(), 10000);
	EXPECT_EQ(saver->colorSpace, B_RGB32);
	ASSERT_NE(saver->rowOffsets, nullptr);
	ASSERT_NE(saver->screenBitmap, nullptr);
	ASSERT_NE(saver->workBitmap, nullptr);
	// BRect edges are inclusive, so 640 by 480 pixels end at 639 and 479.
	EXPECT_EQ(saver->workBitmap->Bounds(), BRect(0, 0, 639, 479));
	EXPECT_EQ(saver->screenBitmap->Bounds(), BRect(0, 0, 639, 479));
	saver->StopSaver();
	EXPECT_EQ(saver->rowOffsets, nullptr);
	EXPECT_EQ(saver->envelope, nullptr);
	EXPECT_EQ(saver->workBitmap, nullptr);
	EXPECT_EQ(saver->screenBitmap, nullptr);
	EXPECT_EQ(saver->width, 640) << "a stop leaves the measurements";
}

// The table is pause zeros, a rise from 0 to amplitude - 1, a fall from amplitude to 1, then pause
// zeros again. Its length is therefore 2 * pause + 2 * amplitude: amplitude 3 and pause 2 give 10
// entries, 1 and 1 give 4.
TEST(FullRunStart, EnvelopeShapes)
{
	struct Case {
		int32 amplitude, pause;
		std::vector<int32> expected;
	} cases[] = {
		{3, 2, {0, 0, 0, 1, 2, 3, 2, 1, 0, 0}},
		{1, 1, {0, 0, 1, 0}},
	};
	MainScreenScope screen(PatternBitmap(8, 4, B_RGB32));
	OffscreenView out(8, 4, B_RGB32);
	for (const Case& c : cases) {
		auto saver = MakeSaver(c.amplitude, c.pause);
		ASSERT_EQ(saver->StartSaver(&out.view, false), B_OK);
		EXPECT_EQ(saver->envelopeLength, static_cast<int32>(c.expected.size()));
		EXPECT_EQ(EnvelopeOf(*saver), c.expected);
		saver->StopSaver();
	}

	// The defaults: five 0s, 0 to 23, 24 down to 1, five 0s.
	std::vector<int32> expected(5, 0);
	for (int32 i = 0; i <= 23; i++)
		expected.push_back(i);
	for (int32 i = 24; i >= 1; i--)
		expected.push_back(i);
	expected.insert(expected.end(), 5, 0);
	auto saver = MakeSaver();
	ASSERT_EQ(saver->StartSaver(&out.view, false), B_OK);
	// 5 + 24 + 24 + 5 entries.
	EXPECT_EQ(saver->envelopeLength, 58);
	EXPECT_EQ(EnvelopeOf(*saver), expected);
}

// For each supported space exactly one pair of typed pointers, the one matching the pixel size,
// points at the bitmaps' bits; the other two pairs must be null. Both 15- and 16-bit screens use
// the 16-bit pair.
TEST(FullRunStart, PixelPointersFollowTheColourSpace)
{
	struct Case {
		color_space space;
		int size;
	} cases[] = {{B_CMAP8, 1}, {B_RGB15, 2}, {B_RGB16, 2}, {B_RGB32, 4}};
	for (const Case& c : cases) {
		MainScreenScope screen(PatternBitmap(10, 6, c.space));
		OffscreenView out(10, 6, c.space);
		auto saver = MakeSaver();
		ASSERT_EQ(saver->StartSaver(&out.view, false), B_OK) << c.space;
		EXPECT_EQ(saver->colorSpace, c.space);
		EXPECT_EQ(saver->screenBitmap->ColorSpace(), c.space);
		EXPECT_EQ(saver->workBitmap->ColorSpace(), c.space);
		void* screenBits = saver->screenBitmap->Bits();
		void* workBits = saver->workBitmap->Bits();
		EXPECT_EQ(saver->screenBits8, c.size == 1 ? screenBits : nullptr);
		EXPECT_EQ(saver->workBits8, c.size == 1 ? workBits : nullptr);
		EXPECT_EQ(saver->screenBits16, c.size == 2 ? screenBits : nullptr);
		EXPECT_EQ(saver->workBits16, c.size == 2 ? workBits : nullptr);
		EXPECT_EQ(saver->screenBits32, c.size == 4 ? screenBits : nullptr);
		EXPECT_EQ(saver->workBits32, c.size == 4 ? workBits : nullptr);
		// The snapshot is the screen as it was.
		const BBitmap* pixels = kits::MainScreenPixels();
		for (int32 y = 0; y < 6; y++) {
			// Compared row by row over the pixels only, since a row can end in alignment padding:
			// 10 pixels of B_CMAP8 fill 10 bytes, which is not a multiple of four.
			EXPECT_EQ(0, std::memcmp(kits::RowOf(*saver->screenBitmap, y), kits::RowOf(*pixels, y),
				10 * c.size));
		}
	}
}

TEST(FullRunStart, UnsupportedScreenIsRefusedAndKeepsOnlyTheTables)
{
	for (color_space space : {B_RGB24, B_GRAY8}) {
		MainScreenScope screen(PatternBitmap(16, 8, space));
		// The view stays in a supported space, so the refusal can only come from the screen's own
		// space.
		OffscreenView out(16, 8, B_RGB32);
		auto saver = MakeSaver();
		EXPECT_EQ(saver->StartSaver(&out.view, false), B_ERROR);
		EXPECT_EQ(saver->screenBitmap, nullptr);
		EXPECT_EQ(saver->workBitmap, nullptr);
		EXPECT_NE(saver->rowOffsets, nullptr);
		EXPECT_NE(saver->envelope, nullptr);
		// A refused start still leaves rowOffsets and envelope allocated, so StopSaver has to
		// release them even though no run ever began.
		saver->StopSaver();
		EXPECT_EQ(saver->rowOffsets, nullptr);
		EXPECT_EQ(saver->envelope, nullptr);
	}
}

TEST(FullRunStart, NoMainScreenIsRefused)
{
	// The main screen is state shared by the whole process, so it is cleared here rather than
	// relying on what ran before.
	kits::ClearMainScreen();
	OffscreenView out(16, 8, B_RGB32);
	auto saver = MakeSaver();
	EXPECT_EQ(saver->StartSaver(&out.view, false), B_ERROR);
	EXPECT_EQ(saver->screenBitmap, nullptr);
}

TEST(FullRunStart, BitmapWithoutPixelsIsAFailedStart)
{
	// A view far too wide for any work bitmap; a host may delete the saver
	// straight after, and the destructor gives everything back.
	MainScreenScope screen(PatternBitmap(16, 8, B_RGB32));
	// The width still fits an int32, but at 4 bytes a pixel one row would need about 8 billion
	// bytes, which does not.
	BView huge(BRect(0, 0, 2.0e9f, 7), "huge", 0, 0);
	auto saver = MakeSaver();
	EXPECT_EQ(saver->StartSaver(&huge, false), B_ERROR);
	EXPECT_NE(saver->screenBitmap, nullptr);
	ASSERT_NE(saver->workBitmap, nullptr) << "held until the stop or the destructor";
	// The bitmap object exists while its bits are null, so testing the pointer alone would not
	// reveal the failure.
	EXPECT_EQ(saver->workBitmap->Bits(), nullptr);
}

TEST(FullRunStart, SecondStartReplacesEverythingButTheCounter)
{
	MainScreenScope first(PatternBitmap(12, 6, B_RGB16));
	OffscreenView out(12, 6, B_RGB16);
	auto saver = MakeSaver();
	ASSERT_EQ(saver->StartSaver(&out.view, false), B_OK);
	saver->Draw(&out.view, 0);
	saver->Draw(&out.view, 1);
	EXPECT_EQ(saver->counter, 2);

	// A fresh snapshot of a changed screen, in a different colour space.
	kits::SetMainScreen(PatternBitmap(12, 6, B_CMAP8));
	// Changed between the two starts without a stop, so the new length shows that the table was
	// rebuilt: 2 * 1 + 2 * 2 = 6.
	saver->amplitude = 2;
	saver->pause = 1;
	ASSERT_EQ(saver->StartSaver(&out.view, false), B_OK);
	EXPECT_EQ(saver->colorSpace, B_CMAP8);
	EXPECT_EQ(saver->envelopeLength, 6);
	EXPECT_EQ(saver->counter, 2);
	// The first run's 16-bit pointer must be reset, or it would still refer to the bitmap that the
	// second start replaced.
	EXPECT_EQ(saver->screenBits16, nullptr);
	ASSERT_NE(saver->screenBits8, nullptr);
	// The whole buffer can be compared at once here: 12 one-byte pixels make a row of 12 bytes,
	// which needs no padding.
	EXPECT_EQ(0, std::memcmp(saver->screenBits8, kits::MainScreenPixels()->Bits(),
		saver->screenBitmap->BitsLength()));
}

TEST(FullRunStart, FullRunAfterPreviewFlagAnimates)
{
	MainScreenScope screen(PatternBitmap(8, 4, B_RGB32));
	OffscreenView out(8, 4, B_RGB32);
	auto saver = MakeSaver();
	// Stands for a flag left over from an earlier preview; a full start has to clear it.
	saver->preview = true;
	ASSERT_EQ(saver->StartSaver(&out.view, false), B_OK);
	EXPECT_FALSE(saver->preview);
}

// However a start fails after a run that drew, the saver draws nothing more
// until a start succeeds: a failed start may have given up the tables while
// the earlier run's bitmaps are still held, or hold a bitmap without pixels.
TEST(FullRunStart, NoDrawAfterAFailedRestart)
{
	struct Case {
		const char* what;
		std::function<status_t(QK_SS&)> restart;
	};
	// With inclusive edges, a right edge of -1 makes the width -1 - 0 + 1 = 0.
	BView empty(BRect(0, 0, -1, -1), "empty", 0, 0);
	BView huge(BRect(0, 0, 2.0e9f, 7), "huge", 0, 0);
	const Case cases[] = {
		{"a view with no pixels", [&](QK_SS& saver) { return saver.StartSaver(&empty, false); }},
		{"a work bitmap without pixels", [&](QK_SS& saver) { return saver.StartSaver(&huge, false); }},
		{"no main screen",
			[](QK_SS& saver) {
				// This undoes the screen set by the loop's scope, which is why the loop sets one
				// again before its final start.
				kits::ClearMainScreen();
				OffscreenView other(16, 8, B_RGB32);
				return saver.StartSaver(&other.view, false);
			}},
		{"a preview without an icon",
			[](QK_SS& saver) {
				OffscreenView other(16, 8, B_RGB32);
				return saver.StartSaver(&other.view, true);
			}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		MainScreenScope screen(PatternBitmap(16, 8, B_RGB32));
		OffscreenView out(16, 8, B_RGB32);
		auto saver = MakeSaver(30, 1);
		ASSERT_EQ(saver->StartSaver(&out.view, false), B_OK);
		for (int32 frame = 0; frame < 3; frame++)
			saver->Draw(&out.view, frame);
		// Taken after three real draws, as the value that the refused draws must leave alone.
		const int32 counter = saver->counter;

		ASSERT_EQ(c.restart(*saver), B_ERROR);
		// A known byte everywhere in the raster, so that a draw that changes even one pixel shows
		// up in the comparison below.
		std::memset(out.raster.Bits(), 0xab, out.raster.BitsLength());
		for (int32 frame = 0; frame < 3; frame++)
			saver->Draw(&out.view, frame);
		EXPECT_EQ(std::vector<uint8>(static_cast<uint8*>(out.raster.Bits()),
					  static_cast<uint8*>(out.raster.Bits()) + out.raster.BitsLength()),
			std::vector<uint8>(out.raster.BitsLength(), 0xab));
		// A refused draw must not advance the animation either, not just leave the pixels alone.
		EXPECT_EQ(saver->counter, counter);

		// A start that succeeds draws again.
		kits::SetMainScreen(PatternBitmap(16, 8, B_RGB32));
		// The refusal lasts only until a start succeeds. The counter then goes on from where the
		// first run left it, so one draw adds exactly one.
		ASSERT_EQ(saver->StartSaver(&out.view, false), B_OK);
		saver->Draw(&out.view, 0);
		EXPECT_EQ(saver->counter, counter + 1);
		saver->StopSaver();
	}
}
