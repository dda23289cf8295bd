#include <host/BlockCopy.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Streamed copies write an aligned middle and plain ends: every placement
// of the destination against the 16-byte grain and every length around
// the 64-byte step must copy exactly its bytes, and none beside them.
TEST(BlockCopy, StreamedCopyMatchesEveryAlignmentAndLength)
{
	const size_t lengths[] = {0, 1, 15, 16, 17, 63, 64, 65, 127, 200, 4099};
	std::vector<uint8_t> source(4200 + 32);
	for (size_t i = 0; i < source.size(); i++)
		source[i] = static_cast<uint8_t>(i * 7 + 3);
	for (size_t length : lengths) {
		for (size_t dstOffset = 0; dstOffset < 16; dstOffset++) {
			for (size_t srcOffset : {size_t(0), size_t(5)}) {
				std::vector<uint8_t> target(length + 64, 0xEE);
				const kits::BlockCopy copy(length, 0);
				copy.Copy(target.data() + 16 + dstOffset, source.data() + srcOffset, length);
				copy.Finish();
				SCOPED_TRACE(testing::Message() << "length " << length << ", destination offset "
					<< dstOffset << ", source offset " << srcOffset);
				for (size_t i = 0; i < target.size(); i++) {
					const bool inside = i >= 16 + dstOffset && i < 16 + dstOffset + length;
					const uint8_t want = inside ? source[srcOffset + i - 16 - dstOffset] : 0xEE;
					ASSERT_EQ(target[i], want) << "at byte " << i;
				}
			}
		}
	}
}

}  // namespace
