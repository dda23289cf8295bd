// SPDX-License-Identifier: MIT
#include <host/BlockCopy.h>
#include <host/CacheSize.h>

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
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

// Where to stream from is decided by the last-level cache as the kernel
// describes it: the highest level of a data or unified cache wins,
// instruction caches and unreadable sizes do not count.
TEST(BlockCopy, CacheSizeIsTheHighestDataLevelTheKernelDescribes)
{
	struct Cache {
		const char* level;
		const char* type;
		const char* size;
	};
	struct Case {
		const char* name;
		std::vector<Cache> caches;
		size_t bytes;
	};
	const Case cases[] = {
		{"three levels", {{"1", "Data", "32K"}, {"1", "Instruction", "32K"}, {"2", "Unified", "512K"},
			{"3", "Unified", "32768K\n"}}, size_t(32) << 20},
		{"an instruction cache above the rest", {{"2", "Unified", "1M"}, {"3", "Instruction", "64M"}},
			size_t(1) << 20},
		{"a size in bytes", {{"2", "Data", "4096"}}, 4096},
		{"an unreadable size", {{"1", "Data", "32K"}, {"3", "Unified", "lots"}}, size_t(32) << 10},
		{"none described", {}, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		qktest::ScratchFolder folder;
		for (size_t i = 0; i < c.caches.size(); i++) {
			const std::string entry = "index" + std::to_string(i);
			std::filesystem::create_directory(folder / entry);
			folder.Write(entry + "/level", std::string(c.caches[i].level) + "\n");
			folder.Write(entry + "/type", std::string(c.caches[i].type) + "\n");
			folder.Write(entry + "/size", c.caches[i].size);
		}
		EXPECT_EQ(kits::CacheBytesIn(folder.Path().c_str()), c.bytes);
	}
	EXPECT_EQ(kits::CacheBytesIn("/nonexistent/cache"), 0u);
}

}  // namespace
