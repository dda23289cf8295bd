// SPDX-License-Identifier: MIT
// Per-frame cost of the wave effect against a whole-frame memcpy (the floor)
// and the element-by-element loop. Every case runs with the snapshot and work
// buffers in several placements relative to each other, because the C
// library's memcpy slows down several times at some distances.
//
// The machine is shared, and other processes' load changes the speed of
// memory by tens of percent from one second to the next. So every case but
// memcpy is timed in short blocks that alternate with blocks of the memcpy
// floor on the same buffers, each block after a frame that settles the
// caches to its own working set; the ratio of each pair of neighbouring
// blocks is what that load changes least. A case reports its time per frame
// and "per_memcpy", the median of its pairs' ratios.
//
// Names are kind/size/colour space/placement; bench/ratios runs this and
// prints the ratios. The timed cases also count the allocations made while
// they run: a frame must make none.

#include "QK_Quaver.h"
#include "WaveEffect.h"

#include <Bitmap.h>
#include <Message.h>
#include <View.h>
#include <host/BitmapMemory.h>
#include <host/BlockCopy.h>
#include <host/MainScreen.h>
#include <host/ViewTarget.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<long> gAllocations{0};

}  // namespace

// Replacement allocation functions are never inline; kept out of line, the
// optimiser pairs each delete with this new rather than with malloc and free.
[[gnu::noinline]] void* operator new(size_t bytes)
{
	gAllocations.fetch_add(1, std::memory_order_relaxed);
	if (void* p = std::malloc(bytes == 0 ? 1 : bytes))
		return p;
	throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* p) noexcept
{
	std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, size_t) noexcept
{
	std::free(p);
}

namespace {

const size_t kPage = 4096;

// The row table of a frame with the wave at full strength: envelope value 23,
// 8 degrees per row.
const int32 kPeakCounter = 29;
const int32 kPeakEnvelope = 23;
const int32 kFrequency = 8;

// Frames per block: the first kSettle of each are not timed.
const int kSettle = 1;
const int kTimed = 6;

struct FrameSize {
	int32 width;
	int32 height;
};

struct Placement {
	const char* name;
	bool byKits;  // the kits' own allocation, nothing placed
	size_t workOffset;  // the work buffer's offset within its page; the snapshot's is 0
};

const FrameSize kSizes[] = {{1920, 1080}, {3840, 2160}};
const color_space kSpaces[] = {B_CMAP8, B_RGB16, B_RGB32};
const Placement kPlacements[] = {
	{"kits", true, 0},
	{"page", false, 0},
	{"2k", false, 2048},
	{"64b", false, 64},
};

const char* SpaceName(color_space space)
{
	switch (space) {
		case B_CMAP8:
			return "B_CMAP8";
		case B_RGB16:
			return "B_RGB16";
		default:
			return "B_RGB32";
	}
}

// Bitmap memory that puts the n-th buffer at offsets[n] within a page.
class PlacedMemory : public kits::BitmapMemory {
public:
	explicit PlacedMemory(std::vector<size_t> offsets) : fOffsets(std::move(offsets)) {}

	void* Allocate(size_t bytes) override
	{
		size_t offset = fOffsets[fNext++ % fOffsets.size()];
		size_t total = (bytes + offset + kPage - 1) / kPage * kPage;
		void* base = std::aligned_alloc(kPage, total);
		if (base == NULL)
			return NULL;
		void* block = static_cast<uint8*>(base) + offset;
		fBases[block] = base;
		return block;
	}

	void Release(void* block) override
	{
		auto found = fBases.find(block);
		if (found == fBases.end())
			return;
		std::free(found->second);
		fBases.erase(found);
	}

private:
	std::vector<size_t> fOffsets;
	size_t fNext = 0;
	std::map<void*, void*> fBases;
};

// Installs placed memory for the bitmaps made while it is in scope (nothing
// for the kits' own placement).
class PlacementScope {
public:
	PlacementScope(const Placement& placement, PlacedMemory& memory)
	{
		if (!placement.byKits)
			kits::SetBitmapMemory(&memory);
	}
	~PlacementScope() { kits::SetBitmapMemory(NULL); }
};

std::unique_ptr<PlacedMemory> MemoryFor(const Placement& placement)
{
	return std::make_unique<PlacedMemory>(std::vector<size_t>{0, placement.workOffset});
}

BRect FrameOf(const FrameSize& size)
{
	return BRect(0, 0, size.width - 1, size.height - 1);
}

void Fill(BBitmap& bitmap)
{
	uint8* bits = static_cast<uint8*>(bitmap.Bits());
	for (int32 i = 0; i < bitmap.BitsLength(); i++)
		bits[i] = static_cast<uint8>(i * 7 + (i >> 12));
}

void CopyFrame(const BBitmap& from, BBitmap& to)
{
	std::memcpy(to.Bits(), from.Bits(), from.BitsLength());
}

// Seconds per frame over kTimed frames, after kSettle untimed ones.
template <typename Step>
double Block(Step& step)
{
	for (int i = 0; i < kSettle; i++) {
		step();
		benchmark::ClobberMemory();
	}
	auto start = std::chrono::steady_clock::now();
	for (int i = 0; i < kTimed; i++) {
		step();
		benchmark::ClobberMemory();
	}
	std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
	return spent.count() / kTimed;
}

// Times step against floor in alternating blocks (see the top of the file):
// each benchmark iteration is one timed frame of step, and every kTimed of
// them follow an untimed block of floor and kSettle settling frames. The
// pairs' ratios are kept in storage reserved before the first frame, so that
// any allocation while the frames run is the step's own.
template <typename Step, typename Floor>
void Paired(benchmark::State& state, Step step, Floor floor, int64_t frameBytes)
{
	std::vector<double> ratios;
	ratios.reserve(1 << 16);
	auto keep = [&](double ratio) {
		if (ratios.size() < ratios.capacity())
			ratios.push_back(ratio);
	};
	const long before = gAllocations.load();
	double below = 0, spent = 0;
	int timed = kTimed;
	for (auto _ : state) {
		if (timed == kTimed) {
			if (below > 0)
				keep(spent / timed / below);
			below = Block(floor);
			for (int i = 0; i < kSettle; i++) {
				step();
				benchmark::ClobberMemory();
			}
			spent = 0;
			timed = 0;
		}
		auto start = std::chrono::steady_clock::now();
		step();
		benchmark::ClobberMemory();
		std::chrono::duration<double> frame = std::chrono::steady_clock::now() - start;
		state.SetIterationTime(frame.count());
		spent += frame.count();
		timed++;
	}
	if (timed > 0 && below > 0)
		keep(spent / timed / below);
	if (gAllocations.load() != before) {
		state.SkipWithError("memory was allocated during the frames");
		return;
	}
	if (!ratios.empty()) {
		auto middle = ratios.begin() + ratios.size() / 2;
		std::nth_element(ratios.begin(), middle, ratios.end());
		state.counters["per_memcpy"] = *middle;
	}
	state.SetBytesProcessed(state.iterations() * frameBytes);
}

// The snapshot and work buffers of one case, with the row table of a peak frame.
struct Buffers {
	std::unique_ptr<PlacedMemory> memory;
	std::unique_ptr<BBitmap> screen;
	std::unique_ptr<BBitmap> work;
	std::vector<int32> offsets;
	QK_RowShape shape;

	Buffers(const FrameSize& size, color_space space, const Placement& placement)
		: memory(MemoryFor(placement))
	{
		{
			PlacementScope scope(placement, *memory);
			screen = std::make_unique<BBitmap>(FrameOf(size), space);
			work = std::make_unique<BBitmap>(FrameOf(size), space);
		}
		Fill(*screen);
		offsets.resize(size.height);
		qk_fill_offsets(offsets.data(), size.height, kPeakCounter, kFrequency, kPeakEnvelope);
		int32 n = static_cast<int32>(screen->BytesPerRow() / bytes_per_pixel_of(space));
		shape = {size.height, n, n};
	}
};

template <typename Pixel>
void Rotate(const Buffers& b)
{
	qk_rotate_rows(static_cast<const Pixel*>(b.screen->Bits()), static_cast<Pixel*>(b.work->Bits()),
		b.shape, b.offsets.data());
}

// The rotation written the obvious way: one element at a time, a remainder each.
template <typename Pixel>
void Literal(const Buffers& b)
{
	const Pixel* screen = static_cast<const Pixel*>(b.screen->Bits());
	Pixel* work = static_cast<Pixel*>(b.work->Bits());
	const int32 n = b.shape.sourceStride;
	size_t d = 0;
	for (int32 r = 0; r < b.shape.rows; r++) {
		const int32 o = b.offsets[r];
		for (int32 m = 0; m < n; m++) {
			int32 i = (m + o) % n;
			if (i < 0)
				i += n;
			work[d] = screen[static_cast<size_t>(n) * r + i];
			d++;
		}
	}
}

void RunMemcpy(benchmark::State& state, FrameSize size, color_space space, Placement placement)
{
	Buffers b(size, space, placement);
	for (auto _ : state) {
		CopyFrame(*b.screen, *b.work);
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * b.screen->BitsLength());
}

template <typename Pixel>
void RunRotate(benchmark::State& state, FrameSize size, color_space space, Placement placement)
{
	Buffers b(size, space, placement);
	Paired(state, [&] { Rotate<Pixel>(b); }, [&] { CopyFrame(*b.screen, *b.work); },
		b.screen->BitsLength());
}

template <typename Pixel>
void RunLiteral(benchmark::State& state, FrameSize size, color_space space, Placement placement)
{
	Buffers b(size, space, placement);
	Paired(state, [&] { Literal<Pixel>(b); }, [&] { CopyFrame(*b.screen, *b.work); },
		b.screen->BitsLength());
}

// A saver in a full run on a main screen of the given size and colour space,
// drawing into an offscreen view of the same; its two bitmaps are placed.
struct FullRun {
	std::unique_ptr<PlacedMemory> memory;
	BBitmap raster;
	BView view;
	std::unique_ptr<QK_SS> saver;
	status_t started;

	FullRun(const FrameSize& size, color_space space, const Placement& placement)
		: memory(MemoryFor(placement)), raster(FrameOf(size), space),
		  view(FrameOf(size), "bench", 0, B_WILL_DRAW), started(B_ERROR)
	{
		auto pixels = std::make_unique<BBitmap>(FrameOf(size), space);
		Fill(*pixels);
		kits::SetMainScreen(std::move(pixels));
		kits::SetViewTarget(&view, &raster);
		BMessage settings;
		settings.AddInt32("amplitude", 24);
		settings.AddInt32("frequency", kFrequency);
		settings.AddInt32("pause", 5);
		saver = std::make_unique<QK_SS>(&settings, 1);
		PlacementScope scope(placement, *memory);
		started = saver->StartSaver(&view, false);
	}

	~FullRun()
	{
		saver->StopSaver();
		saver.reset();
		kits::ClearMainScreen();
	}

	// The memcpy floor on the saver's own two buffers.
	void Floor() { CopyFrame(*saver->screenBitmap, *saver->workBitmap); }
};

void RunFrame(benchmark::State& state, FrameSize size, color_space space, Placement placement)
{
	FullRun run(size, space, placement);
	if (run.started != B_OK) {
		state.SkipWithError("the full run did not start");
		return;
	}
	run.saver->Draw(&run.view, 0);
	// Frames at the peak of the swell (e = 22 ... 24 at frequency 8), moving
	// down a row each as in a real run.
	int32 frame = 1;
	auto step = [&] {
		if (run.saver->counter >= kPeakCounter + 2)
			run.saver->counter = kPeakCounter - 3;
		run.saver->Draw(&run.view, frame++);
	};
	Paired(state, step, [&] { run.Floor(); }, run.raster.BitsLength());
}

// The kits' drawing of the work bitmap alone: a same-format bitmap covering
// whole rows, which should cost one memcpy of the frame.
void RunDraw(benchmark::State& state, FrameSize size, color_space space, Placement placement)
{
	FullRun run(size, space, placement);
	if (run.started != B_OK) {
		state.SkipWithError("the full run did not start");
		return;
	}
	Paired(state, [&] { run.view.DrawBitmap(run.saver->workBitmap); }, [&] { run.Floor(); },
		run.raster.BitsLength());
}

// The least a frame can move with three buffers: a memcpy from the snapshot
// to the work bitmap, and one from there to the view's raster.
void RunTwoCopies(benchmark::State& state, FrameSize size, color_space space, Placement placement)
{
	FullRun run(size, space, placement);
	if (run.started != B_OK) {
		state.SkipWithError("the full run did not start");
		return;
	}
	auto step = [&] {
		run.Floor();
		CopyFrame(*run.saver->workBitmap, run.raster);
	};
	Paired(state, step, [&] { run.Floor(); }, run.raster.BitsLength());
}

template <typename Pixel>
void RegisterFor(FrameSize size, color_space space, const Placement& placement)
{
	std::string tail = std::string("/") + std::to_string(size.width) + "x" + std::to_string(size.height) + "/"
		+ SpaceName(space) + "/" + placement.name;
	typedef std::function<void(benchmark::State&)> Run;
	const std::pair<const char*, Run> paired[] = {
		{"rotate", [=](benchmark::State& s) { RunRotate<Pixel>(s, size, space, placement); }},
		{"frame", [=](benchmark::State& s) { RunFrame(s, size, space, placement); }},
		{"draw", [=](benchmark::State& s) { RunDraw(s, size, space, placement); }},
		{"twocopies", [=](benchmark::State& s) { RunTwoCopies(s, size, space, placement); }},
		{"literal", [=](benchmark::State& s) { RunLiteral<Pixel>(s, size, space, placement); }},
	};
	benchmark::RegisterBenchmark(("memcpy" + tail).c_str(), RunMemcpy, size, space, placement)
		->Unit(benchmark::kMicrosecond);
	for (const auto& [kind, run] : paired) {
		benchmark::RegisterBenchmark((kind + tail).c_str(), run)
			->UseManualTime()
			->Unit(benchmark::kMicrosecond);
	}
}

}  // namespace

int main(int argc, char** argv)
{
	// The kits look up the processor's cache on their first copy into a
	// view: done here, so that those file reads fall in no timed frame.
	(void)kits::BlockCopy::Threshold();
	for (const FrameSize& size : kSizes) {
		for (color_space space : kSpaces) {
			for (const Placement& placement : kPlacements) {
				switch (bytes_per_pixel_of(space)) {
					case 1:
						RegisterFor<uint8>(size, space, placement);
						break;
					case 2:
						RegisterFor<uint16>(size, space, placement);
						break;
					default:
						RegisterFor<uint32>(size, space, placement);
						break;
				}
			}
		}
	}
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
