// SPDX-License-Identifier: MIT
#ifndef KITS_HOST_WORKER_POOL_H
#define KITS_HOST_WORKER_POOL_H

#include <cstddef>
#include <type_traits>
#include <utility>

namespace kits {

// Work over the items [first, end) of a job. It must not throw, and the
// bands of one job must not write anything another band reads or writes.
typedef void (*BandWork)(void* cookie, size_t first, size_t end);

// The kits' worker threads, for the copies and row loops of large frames,
// which one thread cannot get through within a tick at the largest screens.
// A job is split into bands of consecutive items; the calling thread takes
// bands too, and the call returns once every band is done, so that to its
// caller it is an ordinary call. Threads are started when a job first needs
// them, never more than the largest job needed, and sleep between jobs.
//
// A job runs on the calling thread alone when it is small (ThreadsFor), on
// a machine with one core, in a build without threads (the page), while
// another thread's job holds the workers (the second job does not wait for
// the first), within a band, and in a child process forked from this one.
void RunInBands(size_t items, size_t touchedBytes, BandWork work, void* cookie);

// The same on at most threads threads, the calling one included (and at
// most UsableCores()): for the parts of a larger job that come one after
// another, each on the threads the whole is worth, and for work that is not
// the memory's, such as the kernel's first touch of fresh pages.
void RunInBandsOn(int threads, size_t items, BandWork work, void* cookie);

// How many threads, the calling one included, a job that reads and writes
// touchedBytes of memory in all is worth: one per BytesPerThread() of it, at
// most three (more wait on the memory rather than help) and at most the
// cores this process may run on. KITS_THREADS=N sets the most (1: the
// calling thread only), to measure either way.
int ThreadsFor(size_t touchedBytes);

// The cores this process may run on.
int UsableCores();

// The memory a thread of a job is given at least: 36 MB, what one thread
// moves in about two milliseconds, so that frames up to 3840x2160 stay on
// one thread (they keep the tick without help), 5120x2880 and up take three;
// KITS_THREAD_BYTES=N (at least 4096) sets it, so that the tests can send
// small frames through the workers.
size_t BytesPerThread();

// RunInBandsOn and RunInBands over a callable taking (first, end).
template <typename Work>
void ForEachBandOn(int threads, size_t items, Work&& work)
{
	using Callable = typename std::remove_reference<Work>::type;
	RunInBandsOn(threads, items,
		[](void* cookie, size_t first, size_t end) { (*static_cast<Callable*>(cookie))(first, end); },
		const_cast<void*>(static_cast<const void*>(&work)));
}

template <typename Work>
void ForEachBand(size_t items, size_t touchedBytes, Work&& work)
{
	ForEachBandOn(ThreadsFor(touchedBytes), items, std::forward<Work>(work));
}

}  // namespace kits

#endif
