// SPDX-License-Identifier: MIT
// A saver's frame that is the view's raster itself: which bitmap takes the
// raster's pixels, what drawing it then does, how its row loop follows the
// host's wait, and the streamed stores it is written with.

#include "SaverFixture.h"

#include <Bitmap.h>
#include <RowBands.h>
#include <Screen.h>
#include <StreamedCopy.h>
#include <View.h>
#include <host/Pixels.h>
#include <host/ShownFrame.h>
#include <host/ViewTarget.h>
#include <shared/ShareableRaster.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A raster over shareable pixels (or plain ones), with a view on it.
struct ShownView {
	ShownView(int32 width, int32 height, color_space space, bool shareable = true)
		: raster(MakeRaster(width, height, space, shareable)),
		  view(raster->Bounds(), "shown", 0, B_WILL_DRAW)
	{
		kits::SetViewTarget(&view, raster.get());
	}

	static std::unique_ptr<BBitmap> MakeRaster(int32 width, int32 height, color_space space, bool shareable)
	{
		const BRect bounds(0, 0, width - 1, height - 1);
		return shareable ? shared::MakeShareableRaster(bounds, space) : std::make_unique<BBitmap>(bounds, space);
	}

	std::unique_ptr<BBitmap> raster;
	BView view;
};

void ReadScreenInto(BBitmap* snapshot)
{
	BScreen screen(B_MAIN_SCREEN_ID);
	ASSERT_EQ(screen.ReadBitmap(snapshot, false, nullptr), B_OK);
}

// Which bitmap a start makes takes the raster's pixels: the first one of the
// view's shape made after the screen was read, on the offer's thread, where
// the screen has that shape too and the raster's memory can be shared.
TEST(ShownFrame, OnlyTheFrameMadeFromTheScreenItReadTakesTheViewsPixels)
{
	struct Case {
		const char* name;
		bool taken;
		bool readFirst = true;       // the screen is read before the frame is made
		bool shareable = true;       // the raster's memory can be shared
		bool offered = true;
		bool otherThread = false;    // the frame is made on another thread
		int32 frameWidth = 40;       // of the frame; the view is 40x30
		color_space frameSpace = B_RGB32;
		int32 screenWidth = 40;
		bool second = false;         // the frame is the second bitmap of its shape
	};
	const Case cases[] = {
		{"TheFrame", true},
		{"MadeBeforeTheScreenWasRead", false, false},
		{"ARasterThatIsNoDisplays", false, true, false},
		{"NoOffer", false, true, true, false},
		{"MadeOnAnotherThread", false, true, true, true, true},
		{"OfAnotherSize", false, true, true, true, false, 39},
		{"OfAnotherColourSpace", false, true, true, true, false, 40, B_RGB16},
		{"OverAScreenOfAnotherSize", false, true, true, true, false, 40, B_RGB32, 41},
		{"TheSecondOfItsShape", false, true, true, true, false, 40, B_RGB32, 40, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		qktest::MainScreenScope screen(qktest::PatternBitmap(c.screenWidth, 30, B_RGB32));
		ShownView shown(40, 30, B_RGB32, c.shareable);
		std::memset(shown.raster->Bits(), 0x5a, shown.raster->BitsLength());
		std::unique_ptr<kits::ShownFrameOffer> offer;
		if (c.offered)
			offer = std::make_unique<kits::ShownFrameOffer>(shown.raster.get());
		std::unique_ptr<BBitmap> snapshot, first, frame;
		const BRect bounds(0, 0, c.frameWidth - 1, 29);
		if (!c.readFirst)
			frame = std::make_unique<BBitmap>(bounds, c.frameSpace);
		snapshot = std::make_unique<BBitmap>(BRect(0, 0, c.screenWidth - 1, 29), B_RGB32);
		ReadScreenInto(snapshot.get());
		if (c.second)
			first = std::make_unique<BBitmap>(bounds, c.frameSpace);
		if (c.otherThread)
			std::thread([&] { frame = std::make_unique<BBitmap>(bounds, c.frameSpace); }).join();
		else if (c.readFirst)
			frame = std::make_unique<BBitmap>(bounds, c.frameSpace);
		offer.reset();

		ASSERT_NE(frame->Bits(), nullptr);
		EXPECT_EQ(frame->Bits() == shown.raster->Bits(), c.taken);
		EXPECT_EQ(kits::ShownFrameOf(shown.raster.get()),
			c.taken ? frame.get() : c.second ? first.get() : nullptr);
		// Taken, it starts with what the view shows; else as any new bitmap.
		const uint8 expected = c.taken ? 0x5a : 0;
		EXPECT_EQ(static_cast<const uint8*>(frame->Bits())[frame->BitsLength() - 1], expected);
	}
}

// Drawn into its view where it lies, the frame is already there; drawn
// elsewhere, it lands as a copy of it would, though it lies over the pixels
// it is drawn onto. It may outlive the raster: the memory goes with its last
// holder. Once either goes, it is no frame of the view's any more.
TEST(ShownFrame, DrawingItWhereItLiesLeavesTheViewAsItIs)
{
	qktest::MainScreenScope screen(qktest::PatternBitmap(16, 12, B_RGB32));
	auto shown = std::make_unique<ShownView>(16, 12, B_RGB32);
	std::unique_ptr<BBitmap> frame;
	{
		kits::ShownFrameOffer offer(shown->raster.get());
		BBitmap snapshot(BRect(0, 0, 15, 11), B_RGB32);
		ReadScreenInto(&snapshot);
		frame = std::make_unique<BBitmap>(BRect(0, 0, 15, 11), B_RGB32);
	}
	ASSERT_EQ(frame->Bits(), shown->raster->Bits());
	std::unique_ptr<BBitmap> pattern = qktest::PatternBitmap(16, 12, B_RGB32);
	std::memcpy(frame->Bits(), pattern->Bits(), pattern->BitsLength());
	bool waited = false;
	kits::BeforeNextDrawInto(shown->raster.get(), [&] { waited = true; });
	shown->view.DrawBitmap(frame.get(), BPoint(0, 0));
	EXPECT_TRUE(waited);
	EXPECT_EQ(std::memcmp(shown->raster->Bits(), pattern->Bits(), pattern->BitsLength()), 0);

	// Three rows down and back up: as a copy of the frame would land.
	for (const float dy : {3.0f, -3.0f}) {
		SCOPED_TRACE(dy);
		std::unique_ptr<BBitmap> before = qktest::CopyOf(*shown->raster);
		qktest::OffscreenView expected(16, 12, B_RGB32);
		std::memcpy(expected.raster.Bits(), before->Bits(), before->BitsLength());
		expected.view.DrawBitmap(before.get(), BPoint(0, dy));
		shown->view.DrawBitmap(frame.get(), BPoint(0, dy));
		EXPECT_EQ(std::memcmp(shown->raster->Bits(), expected.raster.Bits(), before->BitsLength()), 0);
	}

	const BBitmap* raster = shown->raster.get();
	shown.reset();
	EXPECT_EQ(kits::ShownFrameOf(raster), nullptr);
	std::memset(frame->Bits(), 0, frame->BitsLength());  // still its memory
	frame.reset();
}

// The frame's row loop follows the host's wait from the top, part by part
// on the calling thread: no band runs before the wait has freed its rows. A
// loop over another number of rows waits for every row first, and a wait
// set on another thread is not this loop's to run.
TEST(ShownFrame, ItsRowLoopFollowsTheWaitFromTheTop)
{
	const int32 width = 512, height = 600;  // 1.2 MB a frame
	qktest::MainScreenScope screen(qktest::PatternBitmap(width, height, B_RGB32));
	ShownView shown(width, height, B_RGB32);
	std::unique_ptr<BBitmap> frame;
	{
		kits::ShownFrameOffer offer(shown.raster.get());
		BBitmap snapshot(shown.raster->Bounds(), B_RGB32);
		ReadScreenInto(&snapshot);
		frame = std::make_unique<BBitmap>(shown.raster->Bounds(), B_RGB32);
	}
	ASSERT_EQ(frame->Bits(), shown.raster->Bits());

	struct Loop {
		std::vector<int32> asked;
		int32 early = 0;
		std::thread::id caller;
		bool elsewhere = false;
	} loop;
	loop.caller = std::this_thread::get_id();
	auto hook = [](void* data, int32 first, int32 end) {
		Loop& l = *static_cast<Loop*>(data);
		if (l.asked.empty() || l.asked.back() < end)
			l.early++;
		l.elsewhere = l.elsewhere || std::this_thread::get_id() != l.caller;
		(void)first;
	};
	// As the loop tells it, each row touches 64 KB: 39 MB in all, several
	// parts.
	const size_t rowBytes = size_t(64) << 10;
	kits::BeforeNextDrawIntoRows(shown.raster.get(), [&](int32 end) { loop.asked.push_back(end); });
	run_row_bands(height, rowBytes, hook, &loop);
	EXPECT_EQ(loop.early, 0);
	EXPECT_FALSE(loop.elsewhere);
	ASSERT_GT(loop.asked.size(), size_t(2));
	EXPECT_TRUE(std::is_sorted(loop.asked.begin(), loop.asked.end()));
	EXPECT_EQ(loop.asked.back(), height);

	loop.asked.clear();
	kits::BeforeNextDrawIntoRows(shown.raster.get(), [&](int32 end) { loop.asked.push_back(end); });
	// Not the frame's loop: it may run on the workers, so the hook keeps
	// nothing.
	run_row_bands(height / 2, rowBytes, [](void*, int32, int32) {}, nullptr);
	EXPECT_EQ(loop.asked, std::vector<int32>{kits::kAllRows});

	loop.asked.clear();
	std::thread([&] {
		kits::BeforeNextDrawIntoRows(shown.raster.get(), [&](int32 end) { loop.asked.push_back(end); });
	}).join();
	run_row_bands(height, rowBytes, [](void*, int32, int32) {}, nullptr);
	EXPECT_TRUE(loop.asked.empty());
	kits::BeforeNextDrawIntoRows(shown.raster.get(), {});
}

// Streamed copies land every byte, whatever the target's place in its line
// and the length around whole lines; only a shown frame is written that way.
TEST(ShownFrame, StreamedCopiesLandEveryByteAndOnlyAShownFrameStreams)
{
	std::vector<uint8> source(4096), target(4096 + 128);
	for (size_t i = 0; i < source.size(); i++)
		source[i] = static_cast<uint8>(i * 37 + 11);
	uint8* const line = reinterpret_cast<uint8*>((reinterpret_cast<uintptr_t>(target.data()) + 63) & ~uintptr_t(63));
	for (size_t offset = 0; offset < 64; offset++) {
		for (size_t bytes : {0, 1, 63, 64, 65, 127, 128, 129, 1000, 4000}) {
			std::memset(target.data(), 0xee, target.size());
			copy_streamed(line + offset, source.data() + (offset * 5) % 64, bytes);
			ASSERT_EQ(std::memcmp(line + offset, source.data() + (offset * 5) % 64, bytes), 0)
				<< offset << " " << bytes;
			ASSERT_EQ(line[offset + bytes], 0xee) << offset << " " << bytes;
			if (offset > 0) {
				ASSERT_EQ(line[offset - 1], 0xee);
			}
		}
	}

	qktest::MainScreenScope screen(qktest::PatternBitmap(64, 8, B_RGB32));
	ShownView shown(64, 8, B_RGB32);
	std::unique_ptr<BBitmap> frame;
	{
		kits::ShownFrameOffer offer(shown.raster.get());
		BBitmap snapshot(shown.raster->Bounds(), B_RGB32);
		ReadScreenInto(&snapshot);
		frame = std::make_unique<BBitmap>(shown.raster->Bounds(), B_RGB32);
	}
	BBitmap other(shown.raster->Bounds(), B_RGB32);
	EXPECT_FALSE(rows_stream_into(other.Bits(), other.BitsLength()));
#if defined(__x86_64__) || defined(__i386__)
	EXPECT_TRUE(rows_stream_into(kits::RowOf(*frame, 3), 64 * 4));
#endif
}

}  // namespace
