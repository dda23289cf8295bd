// SPDX-License-Identifier: MIT
#include <host/WorkerPool.h>

#include <algorithm>
#include <cstdlib>

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define KITS_WORKER_THREADS 0
#else
#define KITS_WORKER_THREADS 1
#endif

#if KITS_WORKER_THREADS
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#endif

namespace kits {

namespace {

size_t ReadBytesPerThread()
{
	if (const char* given = std::getenv("KITS_THREAD_BYTES")) {
		char* end = nullptr;
		const unsigned long long value = std::strtoull(given, &end, 10);
		if (end != given && *end == '\0' && given[0] != '-' && value >= 4096)
			return static_cast<size_t>(value);
	}
	return size_t(36) << 20;
}

// Beyond three threads a frame's copies wait on the memory, not on the
// cores: measured at 7680x4320, CPU per frame rose 6% with three threads,
// 33% with four and 69% with eight, for little more speed.
const int kMostThreads = 3;

int ReadThreadCap()
{
	if (const char* given = std::getenv("KITS_THREADS")) {
		char* end = nullptr;
		const long value = std::strtol(given, &end, 10);
		if (end != given && *end == '\0' && value >= 1)
			return static_cast<int>(std::min<long>(value, 1024));
	}
	return kMostThreads;
}

int CountUsableCores()
{
#if KITS_WORKER_THREADS && defined(__linux__)
	cpu_set_t set;
	if (sched_getaffinity(0, sizeof set, &set) == 0)
		return std::max(1, CPU_COUNT(&set));
#endif
#if KITS_WORKER_THREADS
	return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
#else
	return 1;
#endif
}

void RunHere(size_t items, BandWork work, void* cookie)
{
	if (items > 0)
		work(cookie, 0, items);
}

#if KITS_WORKER_THREADS

// Bands per thread of a job: a thread that the system puts off leaves its
// share to the others instead of holding the whole job up.
const size_t kBandsPerThread = 4;

// One job at a time goes to the workers. Its bands are claimed through one
// word that holds the job's generation, its number of bands and the next
// band to take, so that a worker that wakes late, after its job ended,
// can never take a band of the next one.
class Pool {
public:
	static Pool& Get()
	{
		// Never destroyed: the workers sleep on it until the process ends.
		static Pool* pool = new Pool;
		return *pool;
	}

	// False when the job is to run on the caller's thread alone.
	bool Run(int threads, size_t items, BandWork work, void* cookie)
	{
		if (tInBand || fForked.load(std::memory_order_relaxed))
			return false;
		std::unique_lock<std::mutex> hold(fJobLock, std::try_to_lock);
		if (!hold.owns_lock())
			return false;
		const int helpers = StartWorkers(threads - 1);
		if (helpers == 0)
			return false;

		const uint32_t bands = static_cast<uint32_t>(
			std::min<size_t>(items, static_cast<size_t>(helpers + 1) * kBandsPerThread));
		fWork = work;
		fCookie = cookie;
		fItems = items;
		fDone.store(0, std::memory_order_relaxed);
		const uint32_t generation = ++fGeneration;
		fNext.store(Word(generation, bands, 0), std::memory_order_release);
		for (int i = 0; i < helpers; i++) {
			fWorkers[i]->ticket.store(generation, std::memory_order_release);
			fWorkers[i]->ticket.notify_one();
		}
		Help(generation);
		for (uint32_t done; (done = fDone.load(std::memory_order_acquire)) != bands;)
			fDone.wait(done, std::memory_order_acquire);
		return true;
	}

private:
	struct Worker {
		std::atomic<uint32_t> ticket{0};
	};

	Pool() { pthread_atfork(nullptr, nullptr, [] { Get().fForked.store(true); }); }

	static uint64_t Word(uint32_t generation, uint32_t bands, uint32_t next)
	{
		return static_cast<uint64_t>(generation) << 32 | static_cast<uint64_t>(bands) << 16 | next;
	}

	// Takes bands of the job of this generation until none is left.
	void Help(uint32_t generation)
	{
		tInBand = true;
		uint64_t word = fNext.load(std::memory_order_acquire);
		for (;;) {
			const uint32_t bands = static_cast<uint32_t>(word >> 16) & 0xffff;
			const uint32_t next = static_cast<uint32_t>(word) & 0xffff;
			if (static_cast<uint32_t>(word >> 32) != generation || next >= bands)
				break;
			if (!fNext.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel,
					std::memory_order_acquire))
				continue;
			// The job cannot end while this band is not done, so what it
			// put in place stays as it is.
			const size_t first = fItems * next / bands;
			const size_t end = fItems * (next + 1) / bands;
			if (end > first)
				fWork(fCookie, first, end);
			if (fDone.fetch_add(1, std::memory_order_acq_rel) + 1 == bands)
				fDone.notify_one();
			word = fNext.load(std::memory_order_acquire);
		}
		tInBand = false;
	}

	// Makes sure that wanted workers exist, starting the missing ones; the
	// number there are, which is fewer when the system refuses a thread.
	int StartWorkers(int wanted)
	{
		while (static_cast<int>(fWorkers.size()) < wanted) {
			auto worker = std::make_unique<Worker>();
			Worker* self = worker.get();
			// The workers take no signals: they are the main thread's.
			sigset_t all, previous;
			sigfillset(&all);
			pthread_sigmask(SIG_BLOCK, &all, &previous);
			try {
				std::thread thread([this, self] { Serve(*self); });
				pthread_setname_np(thread.native_handle(), "kits worker");
				thread.detach();
			} catch (const std::system_error&) {
				pthread_sigmask(SIG_SETMASK, &previous, nullptr);
				break;
			}
			pthread_sigmask(SIG_SETMASK, &previous, nullptr);
			fWorkers.push_back(std::move(worker));
		}
		return std::min(wanted, static_cast<int>(fWorkers.size()));
	}

	void Serve(Worker& self)
	{
		uint32_t seen = 0;
		for (;;) {
			self.ticket.wait(seen, std::memory_order_acquire);
			seen = self.ticket.load(std::memory_order_acquire);
			Help(seen);
		}
	}

	std::mutex fJobLock;
	std::atomic<bool> fForked{false};
	std::vector<std::unique_ptr<Worker>> fWorkers;  // only grows, under fJobLock
	uint32_t fGeneration = 0;                       // under fJobLock

	// The job, written under fJobLock before its generation is published.
	BandWork fWork = nullptr;
	void* fCookie = nullptr;
	size_t fItems = 0;
	std::atomic<uint64_t> fNext{0};
	std::atomic<uint32_t> fDone{0};

	static thread_local bool tInBand;
};

thread_local bool Pool::tInBand = false;

#endif

}  // namespace

int UsableCores()
{
	static const int cores = CountUsableCores();
	return cores;
}

size_t BytesPerThread()
{
	static const size_t bytes = ReadBytesPerThread();
	return bytes;
}

int ThreadsFor(size_t touchedBytes)
{
	static const int most = std::min(ReadThreadCap(), UsableCores());
	const size_t wanted = touchedBytes / BytesPerThread();
	return static_cast<int>(std::clamp<size_t>(wanted, 1, static_cast<size_t>(most)));
}

void RunInBandsOn(int threads, size_t items, BandWork work, void* cookie)
{
#if KITS_WORKER_THREADS
	threads = static_cast<int>(
		std::min<size_t>(static_cast<size_t>(std::clamp(threads, 1, UsableCores())), items));
	if (threads > 1 && Pool::Get().Run(threads, items, work, cookie))
		return;
#else
	(void)threads;
#endif
	RunHere(items, work, cookie);
}

void RunInBands(size_t items, size_t touchedBytes, BandWork work, void* cookie)
{
	RunInBandsOn(ThreadsFor(touchedBytes), items, work, cookie);
}

}  // namespace kits
