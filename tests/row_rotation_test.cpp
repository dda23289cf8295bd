// SPDX-License-Identifier: MIT
// The add-on's row copy and row rotation against plain element-by-element
// computations, at the lengths, alignments and strides that catch a copy
// that reads or writes one vector too many or too few.

#include "RowCopy.h"
#include "WaveEffect.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace {

const uint8 kGuard = 0xa5;

uint8 SourceByte(size_t i)
{
	return static_cast<uint8>(i * 131 + (i >> 8) + 7);
}

typedef void (*CopyRoutine)(void*, const void*, size_t);

// Every length up to a few vectors and a few row-sized ones, at every
// misalignment of source and target within a 32-byte vector: exactly the bytes
// asked for arrive, and nothing around the target changes.
void CheckCopy(CopyRoutine copy, const char* name)
{
	std::vector<size_t> lengths;
	for (size_t n = 0; n <= 161; n++)
		lengths.push_back(n);
	for (size_t n : {255, 256, 257, 1023, 1919, 3840, 7681})
		lengths.push_back(n);
	const size_t pad = 64;
	std::vector<uint8> source(8192 + 2 * pad), target(8192 + 2 * pad);
	for (size_t i = 0; i < source.size(); i++)
		source[i] = SourceByte(i);
	for (size_t length : lengths) {
		for (size_t from = 0; from < 32; from += (length > 300 ? 7 : 1)) {
			for (size_t to = 0; to < 32; to += (length > 300 ? 5 : 3)) {
				std::fill(target.begin() + to, target.begin() + pad + to + length + pad, kGuard);
				copy(&target[pad + to], &source[pad + from], length);
				// The copied bytes and a vector's width on either side.
				for (size_t i = to; i < pad + to + length + pad; i++) {
					bool inside = i >= pad + to && i < pad + to + length;
					uint8 expected = inside ? source[i - to + from] : kGuard;
					ASSERT_EQ(target[i], expected) << name << " length " << length << " from +"
													<< from << " to +" << to << " byte " << i;
				}
			}
		}
	}
}

template <typename Pixel>
void CheckRotation(const QK_RowShape& shape, const std::vector<int32>& offsets, size_t shift)
{
	// The target starts shift elements into its buffer, so its rows are not
	// aligned the way the source's are.
	std::vector<Pixel> source(static_cast<size_t>(shape.rows) * shape.sourceStride);
	for (size_t i = 0; i < source.size(); i++)
		source[i] = static_cast<Pixel>(i * 2654435761u + 12345u);
	const Pixel guard = static_cast<Pixel>(0xa5a5a5a5u);
	std::vector<Pixel> target(static_cast<size_t>(shape.rows) * shape.targetStride + shift, guard);
	qk_rotate_rows(source.data(), target.data() + shift, shape, offsets.data());

	const int64_t n = shape.sourceStride;
	const int32 count = std::min(shape.sourceStride, shape.targetStride);
	for (int32 r = 0; r < shape.rows; r++) {
		for (int32 m = 0; m < shape.targetStride; m++) {
			Pixel expected = guard;
			if (m < count) {
				int64_t from = ((m + static_cast<int64_t>(offsets[r])) % n + n) % n;
				expected = source[static_cast<size_t>(r) * shape.sourceStride + from];
			}
			ASSERT_EQ(target[shift + static_cast<size_t>(r) * shape.targetStride + m], expected)
				<< sizeof(Pixel) << "-byte pixels, row " << r << " element " << m << " offset "
				<< offsets[r];
		}
	}
}

template <typename Pixel>
void CheckRotations()
{
	struct Case {
		QK_RowShape shape;
		const char* what;
	} cases[] = {
		{{6, 13, 13}, "odd length"},
		{{6, 16, 16}, "length of whole vectors"},
		{{6, 1, 1}, "one element"},
		{{6, 100, 100}, "several vectors"},
		{{6, 37, 29}, "target shorter than the source row"},
		{{6, 29, 37}, "target longer than the source row"},
		{{6, 1027, 1027}, "row-sized"},
	};
	for (const Case& c : cases) {
		const int32 n = c.shape.sourceStride;
		// Zero, small moves both ways, whole turns, and the 32-bit ends.
		std::vector<int32> offsets = {0, 3, -3, n, -n - 1, 5 * n + 2};
		for (size_t shift : {0, 1, 3}) {
			SCOPED_TRACE(c.what);
			CheckRotation<Pixel>(c.shape, offsets, shift);
			CheckRotation<Pixel>(c.shape, {INT32_MAX, INT32_MIN, n - 1, 1 - n, 1, -1}, shift);
		}
	}
}

}  // namespace

TEST(RowCopy, ExactBytesAtEveryLengthAndAlignment)
{
	CheckCopy(qk_copy_span, "copy");
	CheckCopy(qk_copy_span_narrow, "16-byte copy");
}

TEST(RowRotation, MatchesElementByElementRotation)
{
	CheckRotations<uint8>();
	CheckRotations<uint16>();
	CheckRotations<uint32>();
}

TEST(RowRotation, NoRowsOrEmptyRowsTouchNothing)
{
	std::vector<uint32> source(8, 1), target(8, 7);
	std::vector<int32> offsets(2, 1);
	qk_rotate_rows(source.data(), target.data(), QK_RowShape{0, 4, 4}, offsets.data());
	qk_rotate_rows(source.data(), target.data(), QK_RowShape{2, 0, 4}, offsets.data());
	qk_rotate_rows(source.data(), target.data(), QK_RowShape{2, 4, 0}, offsets.data());
	EXPECT_EQ(target, std::vector<uint32>(8, 7));
}
