// SPDX-License-Identifier: MIT
#include "BitmapPages.h"

#include <host/BitmapMemory.h>
#include <host/WorkerPool.h>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#endif

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif

namespace kits {

#if defined(__linux__) && !defined(__EMSCRIPTEN__)

namespace {

const size_t kHugePage = size_t(2) << 20;

size_t MappedLength(size_t bytes)
{
	return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// The memory still in small pages that is to move to huge ones. A range is
// taken out before it is unmapped, under the same lock as its move, so that
// the move never reaches memory that is no longer the range.
struct Range {
	void* address;
	size_t bytes;
	bool due;  // asked to move by a SettleBitmapPages
};

struct Ranges {
	std::mutex lock;
	std::vector<Range> small;
};

Ranges& TheRanges()
{
	static Ranges* ranges = new Ranges;
	return *ranges;
}

// Whether the system gives huge pages at all: "never" is the user's choice.
bool HugePagesEnabled()
{
	FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "re");
	if (file == NULL)
		return false;
	char line[128] = "";
	const bool read = std::fgets(line, sizeof line, file) != NULL;
	std::fclose(file);
	return read && std::strstr(line, "[never]") == NULL;
}

// Moves the ranges to huge pages, one at a time: where the kernel can do it
// at once (MADV_COLLAPSE) it copies them over, otherwise its background
// thread does it as it gets to them (or, for shared memory the system keeps
// in small pages, nothing happens).
void SettleRanges()
{
	Ranges& ranges = TheRanges();
	for (;;) {
		std::lock_guard<std::mutex> hold(ranges.lock);
		auto due = std::find_if(ranges.small.begin(), ranges.small.end(), [](const Range& r) { return r.due; });
		if (due == ranges.small.end())
			return;
		const Range range = *due;
		ranges.small.erase(due);
		madvise(range.address, range.bytes, MADV_HUGEPAGE);
		madvise(range.address, range.bytes, MADV_COLLAPSE);
	}
}

// Faults the pages in on as many threads as there are pieces of 2 MB, up to
// the cores: the kernel's work of a first touch (a fault and a zeroed page
// every 4 KB) is shared out, where the first writer would have done it all.
void FaultIn(void* block, size_t length)
{
	const size_t pieces = length / kHugePage;
	const int threads = static_cast<int>(std::min<size_t>(pieces, 64));
	ForEachBandOn(threads, pieces, [block](size_t first, size_t end) {
		madvise(static_cast<char*>(block) + first * kHugePage, (end - first) * kHugePage,
			MADV_POPULATE_WRITE);
	});
}

}  // namespace

void* MapBitmapBlock(size_t bytes)
{
	const size_t length = MappedLength(bytes);
	void* mapped = mmap(NULL, length + kHugePage, PROT_READ | PROT_WRITE,
		MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (mapped == MAP_FAILED)
		return NULL;
	// Only what lies on huge-page boundaries is kept.
	const uintptr_t base = reinterpret_cast<uintptr_t>(mapped);
	const uintptr_t start = (base + kHugePage - 1) / kHugePage * kHugePage;
	if (start > base)
		munmap(mapped, start - base);
	if (start - base < kHugePage)
		munmap(reinterpret_cast<void*>(start + length), kHugePage - (start - base));
	void* block = reinterpret_cast<void*>(start);
	SmallPagesUntilSettled(block, length);
	FaultIn(block, length);
	return block;
}

void UnmapBitmapBlock(void* block, size_t bytes)
{
	const size_t length = MappedLength(bytes);
	ForgetPages(block);
	munmap(block, length);
}

void SmallPagesUntilSettled(void* address, size_t bytes)
{
	// The first touch of a fresh huge page costs a fault that may wait for
	// the kernel to find or make 2 MB of free memory in one piece, which now
	// and then takes hundreds of milliseconds for a screen's worth; small
	// pages come at a steady cost. Huge pages pay once frames are drawn over
	// and over (a quarter less time a frame at 3840x2160 on a virtual machine,
	// where each miss of the address cache walks two sets of tables), so they
	// come afterwards.
	madvise(address, bytes, MADV_NOHUGEPAGE);
	std::lock_guard<std::mutex> hold(TheRanges().lock);
	TheRanges().small.push_back(Range{address, bytes, false});
}

void ForgetPages(void* address)
{
	Ranges& ranges = TheRanges();
	std::lock_guard<std::mutex> hold(ranges.lock);
	ranges.small.erase(std::remove_if(ranges.small.begin(), ranges.small.end(),
						   [address](const Range& range) { return range.address == address; }),
		ranges.small.end());
}

void SettleBitmapPages()
{
	static const bool enabled = HugePagesEnabled();
	if (!enabled)
		return;
	{
		// Those there are now; later ones wait for the next call.
		std::lock_guard<std::mutex> hold(TheRanges().lock);
		if (TheRanges().small.empty())
			return;
		for (Range& range : TheRanges().small)
			range.due = true;
	}
	// On a thread of its own: the copies take a while, and the frames go on.
	sigset_t all, previous;
	sigfillset(&all);
	pthread_sigmask(SIG_BLOCK, &all, &previous);
	try {
		std::thread(SettleRanges).detach();
	} catch (const std::system_error&) {
	}
	pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

#else

// Elsewhere mappings cannot be trimmed; plain blocks do.
void* MapBitmapBlock(size_t)
{
	return NULL;
}

void UnmapBitmapBlock(void*, size_t) {}

void SmallPagesUntilSettled(void*, size_t) {}

void ForgetPages(void*) {}

void SettleBitmapPages() {}

#endif

}  // namespace kits
