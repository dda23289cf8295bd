// SPDX-License-Identifier: MIT
// A fixed address that holds one of a pool's shared buffers at a time (the
// Wayland window's raster, which the saver's frame keeps for a whole run):
// what is written there lands in the buffer it holds and in no other, and
// once it lets go (or the buffer or the region goes) in none at all.

#include "wayland/FrameRegion.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using saverhost::FrameRegion;
using saverhost::ShmMapping;

// Over two page tables' span and a part of one, as a frame's buffer is.
const size_t kBytes = (size_t(5) << 20) + 12345;
const char kFileName[] = "qk-test-frame";

struct Buffer {
	int fd = -1;
	std::unique_ptr<ShmMapping> mapping;
	Buffer()
	{
		fd = memfd_create(kFileName, MFD_CLOEXEC);
		const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
		EXPECT_EQ(ftruncate(fd, static_cast<off_t>((kBytes + page - 1) / page * page)), 0);
		mapping = std::make_unique<ShmMapping>(fd, kBytes);
	}
	~Buffer()
	{
		mapping.reset();
		close(fd);
	}
	// A byte of the file itself, not of any mapping.
	uint8_t At(size_t offset) const
	{
		uint8_t byte = 0;
		EXPECT_EQ(pread(fd, &byte, 1, static_cast<off_t>(offset)), 1);
		return byte;
	}
};

// The lines of /proc/self/maps that cover address (null: that map one of
// the test's files).
std::string MapsOf(const void* address)
{
	std::ifstream maps("/proc/self/maps");
	std::string line, found;
	const uintptr_t at = reinterpret_cast<uintptr_t>(address);
	while (std::getline(maps, line)) {
		const uintptr_t first = std::stoull(line, nullptr, 16);
		const uintptr_t end = std::stoull(line.substr(line.find('-') + 1), nullptr, 16);
		if (address == nullptr ? line.find(kFileName) != std::string::npos : at >= first && at < end)
			found += line + "\n";
	}
	return found;
}

// Offsets that reach the first page, a page table's boundary and the last
// byte.
const size_t kOffsets[] = {0, (size_t(2) << 20) - 1, size_t(2) << 20, kBytes - 1};

TEST(FrameRegion, WhatIsWrittenThereLandsInTheBufferItHoldsAlone)
{
	std::array<Buffer, 3> pool;
	std::shared_ptr<FrameRegion> region = FrameRegion::Make(kBytes);
	ASSERT_TRUE(region);
	uint8_t* const address = region->Address();
	ASSERT_EQ(reinterpret_cast<uintptr_t>(address) % sysconf(_SC_PAGESIZE), 0u);
	// In the order a pool reuses its buffers, with one held twice running.
	const int order[] = {0, 1, 2, 0, 0, 2, 1, 0};
	std::array<uint8_t, 3> last = {0, 0, 0};
	uint8_t value = 0;
	for (const int b : order) {
		SCOPED_TRACE("buffer " + std::to_string(b));
		ASSERT_TRUE(region->Hold(*pool[b].mapping));
		EXPECT_EQ(region->Address(), address);
		EXPECT_EQ(region->Held(), pool[b].mapping.get());
		// It holds what the buffer held last.
		for (const size_t offset : kOffsets)
			EXPECT_EQ(address[offset], last[b]);
		value++;
		for (const size_t offset : kOffsets)
			address[offset] = value;
		last[b] = value;
		for (int other = 0; other < 3; other++) {
			EXPECT_EQ(pool[other].mapping->Data() == address, other == b);
			for (const size_t offset : kOffsets) {
				EXPECT_EQ(pool[other].At(offset), last[other]) << "buffer " << other << " at " << offset;
				EXPECT_EQ(pool[other].mapping->Data()[offset], last[other]);
			}
		}
	}
}

// Let go of, its buffer gone, or a region of another size: its address
// holds memory of its own (zero, written without reaching a buffer), and
// nothing of the pool stays mapped once the pool is gone.
TEST(FrameRegion, OnceItLetsGoNoBufferIsUnderIt)
{
	for (const int ending : {0, 1, 2}) {
		SCOPED_TRACE(ending == 0 ? "let go" : ending == 1 ? "its buffer destroyed" : "the region destroyed");
		uint8_t* address = nullptr;
		{
			std::array<Buffer, 2> pool;
			std::shared_ptr<FrameRegion> region = FrameRegion::Make(kBytes);
			ASSERT_TRUE(region);
			address = region->Address();
			ASSERT_TRUE(region->Hold(*pool[0].mapping));
			std::memset(address, 7, kBytes);
			if (ending == 0)
				region->LetGo();
			else if (ending == 1)
				pool[0].mapping.reset();
			else
				region.reset();
			if (region) {
				EXPECT_EQ(region->Held(), nullptr);
				EXPECT_EQ(MapsOf(address).find(kFileName), std::string::npos) << MapsOf(address);
				for (const size_t offset : kOffsets) {
					EXPECT_EQ(address[offset], 0);
					address[offset] = 9;
				}
			}
			if (pool[0].mapping) {
				EXPECT_NE(pool[0].mapping->Data(), address);
				EXPECT_EQ(pool[0].mapping->Data()[kBytes - 1], 7);
			}
			for (const size_t offset : kOffsets)
				EXPECT_EQ(pool[0].At(offset), 7);

			// A buffer of another size is not taken.
			std::shared_ptr<FrameRegion> other = FrameRegion::Make(kBytes * 2);
			ASSERT_TRUE(other);
			EXPECT_FALSE(other->Hold(*pool[1].mapping));
			EXPECT_EQ(pool[1].mapping->Data()[0], 0);
		}
		EXPECT_EQ(MapsOf(nullptr), "") << "mapped still";
	}
}

// A buffer another program holds is read-only here, wherever its pages are:
// a frame written into it is a fault, not a torn frame.
TEST(FrameRegionDeathTest, AWriteIntoAReadOnlyBufferIsAFault)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	std::array<Buffer, 2> pool;
	std::shared_ptr<FrameRegion> region = FrameRegion::Make(kBytes);
	ASSERT_TRUE(region);
	uint8_t* const address = region->Address();
	ASSERT_TRUE(region->Hold(*pool[0].mapping));
	ASSERT_TRUE(pool[0].mapping->SetReadOnly(true));
	EXPECT_DEATH(address[kBytes - 1] = 1, "");
	// Moved back to its own address, it is read-only there; the next buffer
	// under the region is not.
	ASSERT_TRUE(region->Hold(*pool[1].mapping));
	address[kBytes - 1] = 2;
	EXPECT_EQ(pool[1].At(kBytes - 1), 2);
	uint8_t* const home = pool[0].mapping->Data();
	EXPECT_DEATH(home[0] = 1, "");
	ASSERT_TRUE(pool[0].mapping->SetReadOnly(false));
	home[0] = 3;
	EXPECT_EQ(pool[0].At(0), 3);
}

}  // namespace
