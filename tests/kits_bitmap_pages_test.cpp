// SPDX-License-Identifier: MIT
// Where a large bitmap's pages come from: faulted in at once, in small pages
// (their first touch costs the same every time), and in huge pages once the
// host says the frames have begun, where the system has them.

#include <Bitmap.h>
#include <host/BitmapMemory.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/mman.h>

namespace {

struct Pages {
	bool found = false;
	size_t rssKb = 0;
	size_t hugeKb = 0;
};

// What /proc/self/smaps says of the mapping that holds address.
Pages PagesAt(const void* address)
{
	std::ifstream smaps("/proc/self/smaps");
	const uintptr_t at = reinterpret_cast<uintptr_t>(address);
	Pages pages;
	bool inside = false;
	for (std::string line; std::getline(smaps, line);) {
		unsigned long long from = 0, to = 0;
		char dash = 0;
		std::istringstream head(line);
		if (head >> std::hex >> from >> dash >> to && dash == '-') {
			inside = at >= from && at < to;
			pages.found = pages.found || inside;
			continue;
		}
		if (!inside)
			continue;
		size_t kb = 0;
		if (std::sscanf(line.c_str(), "Rss: %zu kB", &kb) == 1)
			pages.rssKb = kb;
		else if (std::sscanf(line.c_str(), "AnonHugePages: %zu kB", &kb) == 1)
			pages.hugeKb = kb;
	}
	return pages;
}

bool HugePagesNever()
{
	std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
	std::string line;
	return !std::getline(enabled, line) || line.find("[never]") != std::string::npos;
}

// Whether the kernel moves memory to huge pages when asked (MADV_COLLAPSE).
bool CollapseWorks()
{
	const size_t bytes = size_t(4) << 20;
	void* scratch = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (scratch == MAP_FAILED)
		return false;
	std::memset(scratch, 1, bytes);
	const bool works = madvise(scratch, bytes, 25 /* MADV_COLLAPSE */) == 0 || errno != EINVAL;
	munmap(scratch, bytes);
	return works;
}

const BRect kLarge(0, 0, 2047, 2047);  // 16 MB in 32 bits

}  // namespace

TEST(BitmapPages, ALargeBitmapIsFaultedInInSmallPages)
{
	BBitmap bitmap(kLarge, B_RGB32);
	ASSERT_NE(bitmap.Bits(), nullptr);
	const Pages pages = PagesAt(bitmap.Bits());
	ASSERT_TRUE(pages.found);
	EXPECT_GE(pages.rssKb, size_t(bitmap.BitsLength()) / 1024) << "not faulted in";
	EXPECT_EQ(pages.hugeKb, 0u);
	// Zero, as every new bitmap is.
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	EXPECT_EQ(bits[0] | bits[bitmap.BitsLength() / 2] | bits[bitmap.BitsLength() - 1], 0);
}

TEST(BitmapPages, SettlingMovesThemToHugePages)
{
	if (HugePagesNever())
		GTEST_SKIP() << "huge pages are turned off on this system";
	if (!CollapseWorks())
		GTEST_SKIP() << "this kernel has no MADV_COLLAPSE";
	BBitmap bitmap(kLarge, B_RGB32);
	ASSERT_NE(bitmap.Bits(), nullptr);
	std::memset(bitmap.Bits(), 0x5a, bitmap.BitsLength());
	kits::SettleBitmapPages();
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	Pages pages = PagesAt(bitmap.Bits());
	while (pages.hugeKb == 0 && std::chrono::steady_clock::now() < deadline) {
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		pages = PagesAt(bitmap.Bits());
	}
	EXPECT_GT(pages.hugeKb, 0u);
	// The pixels stay as they were.
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	EXPECT_EQ(bits[0], 0x5a);
	EXPECT_EQ(bits[bitmap.BitsLength() - 1], 0x5a);
}
