// SPDX-License-Identifier: MIT
// What the add-on relies on in the kits: the lock, messages, bitmaps, the
// main screen and where drawing at fractional positions lands.

#include "SaverFixture.h"

#include <Bitmap.h>
#include <Locker.h>
#include <Message.h>
#include <Screen.h>
#include <View.h>
#include <host/BitmapMemory.h>
#include <host/Pixels.h>
#include <host/ViewTarget.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

TEST(KitsLocker, IsRecursiveAndExcludesOtherThreads)
{
	BLocker lock;
	ASSERT_TRUE(lock.Lock());
	ASSERT_TRUE(lock.Lock());
	EXPECT_TRUE(lock.IsLocked());
	EXPECT_EQ(lock.CountLocks(), 2);

	std::atomic<bool> entered(false);
	std::thread other([&] {
		lock.Lock();
		entered = true;
		lock.Unlock();
	});
	lock.Unlock();
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_FALSE(entered) << "still held once";
	lock.Unlock();
	other.join();
	EXPECT_TRUE(entered);
	EXPECT_FALSE(lock.IsLocked());
}

TEST(KitsMessage, TypedFieldsWithSeveralValues)
{
	BMessage m('abcd');
	EXPECT_EQ(m.what, static_cast<uint32>('abcd'));
	ASSERT_EQ(m.AddInt32("n", 1), B_OK);
	ASSERT_EQ(m.AddInt32("n", 2), B_OK);
	EXPECT_NE(m.AddFloat("n", 3.0f), B_OK) << "a name holds one type";
	ASSERT_EQ(m.AddString("s", "text"), B_OK);
	ASSERT_EQ(m.AddBool("b", true), B_OK);
	ASSERT_EQ(m.AddInt64("big", 1LL << 40), B_OK);
	ASSERT_EQ(m.AddDouble("d", 0.25), B_OK);

	int32 v = 0;
	EXPECT_EQ(m.FindInt32("n", &v), B_OK);
	EXPECT_EQ(v, 1);
	EXPECT_EQ(m.FindInt32("n", 1, &v), B_OK);
	EXPECT_EQ(v, 2);
	EXPECT_NE(m.FindInt32("n", 2, &v), B_OK);
	EXPECT_NE(m.FindInt32("s", &v), B_OK) << "another type under the name";
	EXPECT_NE(m.FindInt32("big", &v), B_OK);
	EXPECT_NE(m.FindInt32("missing", &v), B_OK);
	const char* s = nullptr;
	EXPECT_EQ(m.FindString("s", &s), B_OK);
	EXPECT_STREQ(s, "text");
	int64 big = 0;
	EXPECT_EQ(m.FindInt64("big", &big), B_OK);
	EXPECT_EQ(big, 1LL << 40);

	// Fields come back in the order they were first added.
	char* name = nullptr;
	type_code type = 0;
	int32 count = 0;
	ASSERT_EQ(m.GetInfo(B_ANY_TYPE, 0, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "n");
	EXPECT_EQ(count, 2);
	ASSERT_EQ(m.GetInfo(B_ANY_TYPE, 4, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "d");
	EXPECT_EQ(type, static_cast<type_code>(B_DOUBLE_TYPE));
	EXPECT_NE(m.GetInfo(B_ANY_TYPE, 5, &name, &type, &count), B_OK);
	// With a type, the index counts the fields of that type only.
	ASSERT_EQ(m.GetInfo(B_DOUBLE_TYPE, 0, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "d");
	ASSERT_EQ(m.GetInfo(B_INT32_TYPE, 0, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "n");
	EXPECT_EQ(count, 2);
	EXPECT_NE(m.GetInfo(B_INT32_TYPE, 1, &name, &type, &count), B_OK);
	EXPECT_NE(m.GetInfo(B_ANY_TYPE, -1, &name, &type, &count), B_OK);

	BMessage copy(m);
	EXPECT_EQ(copy.FindInt32("n", 1, &v), B_OK);
	EXPECT_EQ(v, 2);
}

TEST(KitsBitmap, RowsArePaddedAndPixelsZero)
{
	struct Case {
		color_space space;
		int32 width;
		int32 bytesPerRow;
	} cases[] = {
		{B_CMAP8, 13, 16}, {B_CMAP8, 16, 16}, {B_RGB16, 13, 28}, {B_RGB15, 1, 4},
		{B_RGB32, 13, 52}, {B_RGB24, 5, 16}, {B_GRAY8, 3, 4},
	};
	for (const Case& c : cases) {
		BBitmap bitmap(BRect(0, 0, c.width - 1, 2), c.space);
		ASSERT_NE(bitmap.Bits(), nullptr);
		EXPECT_EQ(bitmap.BytesPerRow(), c.bytesPerRow) << c.space << " " << c.width;
		EXPECT_EQ(bitmap.BitsLength(), c.bytesPerRow * 3);
		const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
		for (int32 i = 0; i < bitmap.BitsLength(); i++)
			ASSERT_EQ(bits[i], 0);
	}
	BBitmap invalid(BRect(), B_RGB32);
	EXPECT_EQ(invalid.Bits(), nullptr);
	BBitmap unknown(BRect(0, 0, 3, 3), B_NO_COLOR_SPACE);
	EXPECT_EQ(unknown.Bits(), nullptr);
}

TEST(KitsBitmap, BuffersComeFromTheInstalledMemoryAndGoBackToIt)
{
	// A source that hands out blocks at a chosen offset and counts returns.
	struct Counting : kits::BitmapMemory {
		alignas(64) uint8 arena[4096 + 64];
		int allocated = 0, released = 0;
		void* Allocate(size_t bytes) override
		{
			allocated++;
			return bytes <= 4096 ? arena + 16 : nullptr;
		}
		void Release(void* block) override
		{
			EXPECT_EQ(block, arena + 16);
			released++;
		}
	} memory;
	std::memset(memory.arena, 0xee, sizeof memory.arena);
	kits::SetBitmapMemory(&memory);
	{
		BBitmap placed(BRect(0, 0, 9, 9), B_RGB32);
		BBitmap tooLarge(BRect(0, 0, 99, 99), B_RGB32);
		kits::SetBitmapMemory(nullptr);
		BBitmap ordinary(BRect(0, 0, 9, 9), B_RGB32);
		EXPECT_EQ(placed.Bits(), memory.arena + 16);
		EXPECT_EQ(static_cast<const uint8*>(placed.Bits())[placed.BitsLength() - 1], 0);
		EXPECT_EQ(tooLarge.Bits(), nullptr);
		EXPECT_NE(ordinary.Bits(), nullptr);
		EXPECT_EQ(memory.allocated, 2);
	}
	EXPECT_EQ(memory.released, 1);
	EXPECT_EQ(kits::CurrentBitmapMemory(), nullptr);
}

TEST(KitsBitmap, AScopedSourceServesOnlyItsThreadAndMayLeaveBlocksUnzeroed)
{
	// Blocks that the source says need no zeroing keep what they held.
	struct Prefilled : kits::BitmapMemory {
		alignas(64) uint8 arena[4096];
		void* Allocate(size_t) override { return arena; }
		void Release(void*) override {}
		bool NeedsZeroing() const override { return false; }
	} memory;
	std::memset(memory.arena, 0xab, sizeof memory.arena);
	{
		kits::BitmapMemoryScope scope(&memory);
		BBitmap mine(BRect(0, 0, 9, 9), B_RGB32);
		EXPECT_EQ(mine.Bits(), memory.arena);
		EXPECT_EQ(static_cast<const uint8*>(mine.Bits())[0], 0xab);
		void* elsewhere = nullptr;
		std::thread([&] {
			BBitmap theirs(BRect(0, 0, 9, 9), B_RGB32);
			elsewhere = theirs.Bits();
		}).join();
		EXPECT_NE(elsewhere, static_cast<void*>(memory.arena));
	}
	BBitmap after(BRect(0, 0, 9, 9), B_RGB32);
	EXPECT_NE(after.Bits(), memory.arena);
	EXPECT_EQ(static_cast<const uint8*>(after.Bits())[0], 0);
}

TEST(KitsPixels, ChannelsExpandExactly)
{
	uint8 p16[2] = {0xff, 0xff};
	EXPECT_EQ(kits::UnpackPixel(p16, B_RGB16), (rgb_color{255, 255, 255, 255}));
	uint16 v = 1 << 11 | 1 << 5 | 1;  // the lowest step of each channel
	uint8 raw[2] = {static_cast<uint8>(v), static_cast<uint8>(v >> 8)};
	EXPECT_EQ(kits::UnpackPixel(raw, B_RGB16), (rgb_color{8, 4, 8, 255}));
	uint16 w = 0x10 << 10 | 0x10 << 5 | 0x10;
	uint8 raw15[2] = {static_cast<uint8>(w), static_cast<uint8>(w >> 8)};
	EXPECT_EQ(kits::UnpackPixel(raw15, B_RGB15), (rgb_color{132, 132, 132, 255}));
	uint8 p32[4] = {1, 2, 3, 0};
	EXPECT_EQ(kits::UnpackPixel(p32, B_RGB32), (rgb_color{3, 2, 1, 255}));

	// Every opaque palette colour maps back to a colour of the same value.
	const color_map* map = system_colors();
	for (int i = 0; i < 255; i++) {
		uint8 index = kits::IndexForColor(map->color_list[i]);
		rgb_color c = map->color_list[index];
		rgb_color want = map->color_list[i];
		EXPECT_LE(std::abs(c.red - want.red) + std::abs(c.green - want.green)
				+ std::abs(c.blue - want.blue), 24) << i;
	}
	EXPECT_EQ(map->color_list[B_TRANSPARENT_MAGIC_CMAP8].alpha, 0);
}

TEST(KitsScreen, ReadBitmapCopiesAndConverts)
{
	qktest::MainScreenScope screen(qktest::PatternBitmap(9, 4, B_RGB32));
	BScreen main(B_MAIN_SCREEN_ID);
	ASSERT_TRUE(main.IsValid());
	EXPECT_EQ(main.Frame(), BRect(0, 0, 8, 3));
	EXPECT_EQ(main.ColorSpace(), B_RGB32);

	BBitmap same(main.Frame(), B_RGB32);
	ASSERT_EQ(main.ReadBitmap(&same, true, nullptr), B_OK);
	const BBitmap& pixels = *kits::MainScreenPixels();
	for (int32 y = 0; y < 4; y++)
		EXPECT_EQ(0, std::memcmp(kits::RowOf(same, y), kits::RowOf(pixels, y), 9 * 4));

	BBitmap narrow(main.Frame(), B_RGB16);
	ASSERT_EQ(main.ReadBitmap(&narrow, false, nullptr), B_OK);
	rgb_color c = kits::PixelAt(narrow, 5, 2), want = kits::PixelAt(pixels, 5, 2);
	EXPECT_LE(std::abs(c.red - want.red), 8);
	EXPECT_LE(std::abs(c.green - want.green), 4);

	// The cursor is drawn into the copy only when asked.
	auto cursor = std::make_unique<kits::Cursor>();
	cursor->image = std::make_unique<BBitmap>(BRect(0, 0, 1, 1), B_RGBA32);
	for (int32 i = 0; i < 4; i++)
		kits::SetPixelAt(*cursor->image, i % 2, i / 2, rgb_color{255, 0, 0, 255});
	cursor->hotSpot = BPoint(0, 0);
	cursor->position = BPoint(3, 1);
	kits::SetMainScreenCursor(std::move(cursor));
	BBitmap withCursor(main.Frame(), B_RGB32);
	main.ReadBitmap(&withCursor, true, nullptr);
	EXPECT_EQ(kits::PixelAt(withCursor, 4, 2), (rgb_color{255, 0, 0, 255}));
	EXPECT_EQ(kits::PixelAt(withCursor, 5, 2), kits::PixelAt(pixels, 5, 2));
	BBitmap without(main.Frame(), B_RGB32);
	main.ReadBitmap(&without, false, nullptr);
	EXPECT_EQ(kits::PixelAt(without, 4, 2), kits::PixelAt(pixels, 4, 2));
}

// A saver over the whole screen sees its own view when it reads the screen
// again; the picture that was there is let go.
TEST(KitsScreen, ReadsWhatTheHostShowsOnIt)
{
	qktest::MainScreenScope screen(qktest::PatternBitmap(9, 4, B_RGB32));
	auto shown = qktest::PatternBitmap(9, 4, B_RGB32);
	for (int32 i = 0; i < shown->BitsLength(); i++)
		static_cast<uint8*>(shown->Bits())[i] ^= 0x5a;
	kits::ShowOnMainScreen(shown.get());
	BScreen main(B_MAIN_SCREEN_ID);
	ASSERT_TRUE(main.IsValid());
	BBitmap read(main.Frame(), B_RGB32);
	ASSERT_EQ(main.ReadBitmap(&read, false, nullptr), B_OK);
	for (int32 y = 0; y < 4; y++)
		EXPECT_EQ(0, std::memcmp(kits::RowOf(read, y), kits::RowOf(*shown, y), 9 * 4));
	kits::ShowOnMainScreen(nullptr);
	EXPECT_FALSE(BScreen(B_MAIN_SCREEN_ID).IsValid());
}

// A host's wait runs once, when its raster is first drawn into, before the
// pixels change; drawing elsewhere does not run it, and it can be taken back.
TEST(KitsView, AWaitRunsOnceBeforeTheRasterIsDrawnInto)
{
	qktest::OffscreenView mine(4, 4, B_RGB32), other(4, 4, B_RGB32);
	int runs = 0;
	rgb_color seen = {};
	kits::BeforeNextDrawInto(&mine.raster, [&]() {
		runs++;
		seen = kits::PixelAt(mine.raster, 1, 1);
	});
	other.view.FillRect(other.view.Bounds());
	EXPECT_EQ(runs, 0);
	mine.view.SetHighColor(255, 0, 0);
	mine.view.FillRect(mine.view.Bounds());
	mine.view.FillRect(mine.view.Bounds());
	EXPECT_EQ(runs, 1);
	EXPECT_EQ(seen, (rgb_color{0, 0, 0, 255}));  // not yet red

	kits::BeforeNextDrawInto(&mine.raster, [&]() { runs++; });
	kits::BeforeNextDrawInto(&mine.raster, {});
	mine.view.FillRect(mine.view.Bounds());
	EXPECT_EQ(runs, 1);
}

// A copy of whole rows follows a wait that can be done in parts: each part
// is written only once the wait said its rows are free, from the top, and
// the wait is done in full before the call returns. Other drawing, and a
// copy that draws nothing, wait for every row first.
TEST(KitsView, AWholeRowsCopyFollowsAPartWiseWaitFromTheTop)
{
	const int32 width = 2048, height = 2400;  // 19.7 MB: copied in parts, whatever threads take it
	qktest::OffscreenView out(width, height, B_RGB32);
	std::memset(out.raster.Bits(), 0x11, out.raster.BitsLength());
	BBitmap picture(out.raster.Bounds(), B_RGB32);
	std::memset(picture.Bits(), 0x22, picture.BitsLength());
	std::vector<int32> asked;
	int32 early = 0;
	auto wait = [&](int32 end) {
		// Nothing at or below end written yet; everything above the part
		// asked before written already.
		for (int32 y = 0; y < height; y++) {
			const uint8 now = kits::RowOf(out.raster, y)[0];
			const bool done = !asked.empty() && y < std::min(asked.back(), height);
			if ((y >= end && now != 0x11) || (done && now != 0x22))
				early++;
		}
		asked.push_back(end);
	};
	kits::BeforeNextDrawIntoRows(&out.raster, wait);
	out.view.DrawBitmap(&picture, BPoint(0, 0));
	EXPECT_EQ(early, 0);
	ASSERT_GT(asked.size(), size_t(2));
	EXPECT_TRUE(std::is_sorted(asked.begin(), asked.end()));
	EXPECT_GE(asked.back(), height);
	EXPECT_EQ(std::memcmp(out.raster.Bits(), picture.Bits(), picture.BitsLength()), 0);

	// Other drawing asks for every row before it writes; so does a copy
	// that lands nowhere.
	for (int kind = 0; kind < 2; kind++) {
		asked.clear();
		kits::BeforeNextDrawIntoRows(&out.raster, [&](int32 end) { asked.push_back(end); });
		if (kind == 0)
			out.view.FillRect(BRect(0, 0, 3, 3));
		else
			out.view.DrawBitmap(&picture, BPoint(width + 10, 0));
		EXPECT_EQ(asked, std::vector<int32>{kits::kAllRows}) << kind;
	}
}

// A fractional position lands on the nearest pixel, halves going right and
// down; the same for a bitmap's corner and a rectangle's edges.
TEST(KitsView, FractionalPositionsRoundToTheNearestPixel)
{
	const struct {
		float at;
		int32 pixel;
	} cases[] = {{2.0f, 2}, {2.49f, 2}, {2.5f, 3}, {2.51f, 3}, {-0.5f, 0}, {-0.51f, -1}, {0.49f, 0}};
	const rgb_color red = {255, 0, 0, 255}, black = {0, 0, 0, 255};
	BBitmap dot(BRect(0, 0, 0, 0), B_RGB32);
	kits::SetPixelAt(dot, 0, 0, red);
	for (const auto& c : cases) {
		SCOPED_TRACE(c.at);
		qktest::OffscreenView drawn(6, 6, B_RGB32);
		drawn.view.DrawBitmap(&dot, BPoint(c.at, c.at + 1));
		qktest::OffscreenView filled(6, 6, B_RGB32);
		filled.view.SetHighColor(red);
		filled.view.FillRect(BRect(c.at, c.at + 1, c.at, c.at + 1));
		for (int32 y = 0; y < 6; y++) {
			for (int32 x = 0; x < 6; x++) {
				rgb_color want = x == c.pixel && y == c.pixel + 1 ? red : black;
				EXPECT_EQ(kits::PixelAt(drawn.raster, x, y), want) << x << ", " << y;
				EXPECT_EQ(kits::PixelAt(filled.raster, x, y), want) << x << ", " << y;
			}
		}
	}
}
