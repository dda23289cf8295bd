// SPDX-License-Identifier: MIT
#include <shared/TestCard.h>
#include "image_test_support.h"

#include <gtest/gtest.h>

using qktest::HeightOf;
using qktest::WidthOf;

namespace {

// Only the visible pixels of a row are compared, so padding bytes can't cause a mismatch. The
// width is taken from a alone, so b must be at least as wide; the callers here pass cards of equal
// width.
bool SameRows(const BBitmap& a, int32 ya, const BBitmap& b, int32 yb)
{
	for (int32 x = 0; x < WidthOf(a); x++) {
		if (kits::PixelAt(a, x, ya) != kits::PixelAt(b, x, yb))
			return false;
	}
	return true;
}

}  // namespace

TEST(TestCard, EverySizeFromOnePixelUpIsOpaqueRgb32)
{
	const struct {
		int32 width, height;
	} kSizes[] = {{1, 1}, {2, 1}, {1, 3}, {7, 5}, {15, 16}, {17, 3}, {64, 48}, {80, 60}, {1280, 720}, {720, 1280}};
	for (const auto& size : kSizes) {
		SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
		auto card = shared::MakeTestCard(size.width, size.height);
		ASSERT_NE(card, nullptr);
		EXPECT_EQ(card->ColorSpace(), B_RGB32);
		EXPECT_EQ(WidthOf(*card), size.width);
		EXPECT_EQ(HeightOf(*card), size.height);
		for (int32 y = 0; y < size.height; y++) {
			const uint8* row = kits::RowOf(*card, y);
			// B_RGB32 keeps four bytes a pixel in the order blue, green, red, alpha, so offset 3
			// is the alpha byte.
			for (int32 x = 0; x < size.width; x++)
				ASSERT_EQ(row[x * 4 + 3], 255) << x << "," << y;
		}
	}
}

TEST(TestCard, NoSizeGivesNoCard)
{
	EXPECT_EQ(shared::MakeTestCard(0, 10), nullptr);
	EXPECT_EQ(shared::MakeTestCard(10, 0), nullptr);
	EXPECT_EQ(shared::MakeTestCard(-4, 3), nullptr);
}

TEST(TestCard, SameSizeSamePixels)
{
	for (int32 width : {7, 64, 1280}) {
		// The added 1 keeps the height above zero for narrow cards and makes it differ from exact
		// 16:9: width 7 gives 63 / 16 + 1 = 4, width 1280 gives 721.
		int32 height = width * 9 / 16 + 1;
		auto a = shared::MakeTestCard(width, height);
		auto b = shared::MakeTestCard(width, height);
		for (int32 y = 0; y < height; y++)
			ASSERT_TRUE(SameRows(*a, y, *b, y)) << width << "x" << height << " row " << y;
	}
}

// The card's pixels are fixed: pictures in the docs and frames compared by
// other tests were made from them. A digest (FNV-1a over each row's pixel
// bytes) per size, of portrait, landscape and narrow cards.
TEST(TestCard, PixelsStayAsTheyWere)
{
	const struct {
		int32 width, height;
		uint64 digest;
	} kCards[] = {
		{1, 1, 0x445918642857068full},
		{17, 31, 0x2322e4bd3441e288ull},
		{300, 7, 0x375b3f2481224a23ull},
		{5, 200, 0xde6b69cf14aba9d2ull},
		{720, 1280, 0x083ddda7c65bb78dull},
		{641, 479, 0x6c4b92990ce3f3f1ull},
		{1920, 1080, 0x7e43a8c7fc5c514cull},
	};
	for (const auto& c : kCards) {
		auto card = shared::MakeTestCard(c.width, c.height);
		ASSERT_NE(card, nullptr);
		uint64 digest = 1469598103934665603ull;
		for (int32 y = 0; y < c.height; y++) {
			const uint8* row = static_cast<const uint8*>(card->Bits()) + y * card->BytesPerRow();
			// Rows are reached by their stride, but only width * 4 bytes of each are hashed, so
			// padding has no effect. The digest carries on from row to row, which makes the order
			// of rows count too.
			for (int32 i = 0; i < c.width * 4; i++) {
				digest ^= row[i];
				// Unsigned 64-bit overflow wraps, as the hash needs.
				digest *= 1099511628211ull;
			}
		}
		EXPECT_EQ(digest, c.digest) << c.width << "x" << c.height;
	}
}

// A sideways wave is seen only where rows have detail to move and differ
// from the rows next to them.
TEST(TestCard, RowsHaveDetailAndDifferDownTheCard)
{
	for (auto [width, height] : {std::pair{1280, 720}, std::pair{64, 48}}) {
		SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
		auto card = shared::MakeTestCard(width, height);
		int32 detailed = 0, distinct = 0;
		for (int32 y = 0; y < height; y++) {
			int32 edges = 0;
			for (int32 x = 1; x < width; x++)
				edges += kits::PixelAt(*card, x, y) != kits::PixelAt(*card, x - 1, y);
			detailed += edges >= 8;
			// The y > 0 test comes first so that row -1 is never read; row 0 is therefore never
			// counted as distinct.
			distinct += y > 0 && !SameRows(*card, y, *card, y - 1);
		}
		// Integer division rounds the limits down: 720 rows need 648 detailed and 180 distinct, 48
		// rows need 43 and 12.
		EXPECT_GE(detailed, height * 9 / 10);
		EXPECT_GE(distinct, height / 4);
	}
}
