// SPDX-License-Identifier: MIT
#include "BitmapPages.h"

#include <host/BitmapMemory.h>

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

// The mapped blocks still in small pages. A block is taken out before it is
// unmapped, under the same lock as its move to huge pages, so that the move
// never reaches memory that is no longer the block.
struct Blocks {
	std::mutex lock;
	std::vector<std::pair<void*, size_t>> small;
};

Blocks& TheBlocks()
{
	static Blocks* blocks = new Blocks;
	return *blocks;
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

// Moves the blocks to huge pages, one at a time: where the kernel can do it
// at once (MADV_COLLAPSE) it copies them over, otherwise its background
// thread does it as it gets to them.
void SettleBlocks()
{
	Blocks& blocks = TheBlocks();
	for (;;) {
		std::lock_guard<std::mutex> hold(blocks.lock);
		if (blocks.small.empty())
			return;
		const std::pair<void*, size_t> block = blocks.small.back();
		blocks.small.pop_back();
		madvise(block.first, block.second, MADV_HUGEPAGE);
		madvise(block.first, block.second, MADV_COLLAPSE);
	}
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
	// The first touch of a fresh huge page costs a fault that may wait for
	// the kernel to find or make 2 MB of free memory in one piece, which now
	// and then takes hundreds of milliseconds for a screen's worth; small
	// pages come at a steady cost. Huge pages pay once frames are drawn over
	// and over (fewer misses of the address cache), so they come afterwards.
	madvise(block, length, MADV_NOHUGEPAGE);
	std::lock_guard<std::mutex> hold(TheBlocks().lock);
	TheBlocks().small.emplace_back(block, length);
	return block;
}

void UnmapBitmapBlock(void* block, size_t bytes)
{
	const size_t length = MappedLength(bytes);
	{
		Blocks& blocks = TheBlocks();
		std::lock_guard<std::mutex> hold(blocks.lock);
		auto found = std::find(blocks.small.begin(), blocks.small.end(), std::make_pair(block, length));
		if (found != blocks.small.end())
			blocks.small.erase(found);
	}
	munmap(block, length);
}

void SettleBitmapPages()
{
	static const bool enabled = HugePagesEnabled();
	if (!enabled)
		return;
	{
		std::lock_guard<std::mutex> hold(TheBlocks().lock);
		if (TheBlocks().small.empty())
			return;
	}
	// On a thread of its own: the copies take a while, and the frames go on.
	sigset_t all, previous;
	sigfillset(&all);
	pthread_sigmask(SIG_BLOCK, &all, &previous);
	try {
		std::thread(SettleBlocks).detach();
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

void SettleBitmapPages() {}

#endif

}  // namespace kits
