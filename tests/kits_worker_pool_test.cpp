// SPDX-License-Identifier: MIT
// The kits' worker threads: a job's bands cover its items once each, large
// jobs are shared out, small ones, nested ones and those of a forked child
// stay on the calling thread, and the large drawings and reads that go
// through the workers give the pixels one thread gives.

#include <Bitmap.h>
#include <RowBands.h>
#include <Screen.h>
#include <View.h>
#include <host/MainScreen.h>
#include <host/Pixels.h>
#include <host/ViewTarget.h>
#include <host/WorkerPool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Band = std::pair<size_t, size_t>;

int Cores()
{
	cpu_set_t set;
	return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// What one job did: its bands, and on which threads they ran.
struct Record {
	std::mutex lock;
	std::vector<Band> bands;
	std::set<std::thread::id> threads;
	std::vector<std::atomic<int>> seen;

	explicit Record(size_t items) : seen(items) {}

	void Note(size_t first, size_t end)
	{
		for (size_t i = first; i < end; i++)
			seen[i]++;
		std::lock_guard<std::mutex> hold(lock);
		bands.emplace_back(first, end);
		threads.insert(std::this_thread::get_id());
	}

	// Every item in exactly one band, the bands one after another.
	::testing::AssertionResult CoversOnce()
	{
		for (size_t i = 0; i < seen.size(); i++) {
			if (seen[i] != 1)
				return ::testing::AssertionFailure() << "item " << i << " done " << seen[i] << " times";
		}
		std::sort(bands.begin(), bands.end());
		size_t at = 0;
		for (const Band& band : bands) {
			if (band.first != at || band.second <= band.first)
				return ::testing::AssertionFailure() << "band [" << band.first << ", " << band.second
													 << ") after " << at;
			at = band.second;
		}
		if (at != seen.size())
			return ::testing::AssertionFailure() << "bands end at " << at;
		return ::testing::AssertionSuccess();
	}
};

// A job that every core may share.
size_t Large()
{
	return 1024 * kits::BytesPerThread();
}

}  // namespace

TEST(WorkerPool, BandsCoverEveryItemOnce)
{
	struct Case {
		size_t items, touched;
	} cases[] = {
		{0, Large()}, {1, Large()}, {3, Large()}, {1000, 0}, {1000, Large()}, {4321, Large()},
		{100000, 2 * kits::BytesPerThread()},
	};
	for (const Case& c : cases) {
		Record record(c.items);
		kits::ForEachBand(c.items, c.touched, [&](size_t first, size_t end) { record.Note(first, end); });
		EXPECT_TRUE(record.CoversOnce()) << c.items << " items, " << c.touched << " bytes";
		if (c.items == 0) {
			EXPECT_TRUE(record.bands.empty());
		}
	}
}

TEST(WorkerPool, SmallJobsStayWholeOnTheCallingThread)
{
	Record record(5000);
	kits::ForEachBand(5000, 2 * kits::BytesPerThread() - 1,
		[&](size_t first, size_t end) { record.Note(first, end); });
	ASSERT_EQ(record.bands, std::vector<Band>({{0, 5000}}));
	EXPECT_EQ(record.threads, std::set<std::thread::id>({std::this_thread::get_id()}));

	EXPECT_EQ(kits::ThreadsFor(0), 1);
	EXPECT_EQ(kits::ThreadsFor(2 * kits::BytesPerThread() - 1), 1);
	EXPECT_EQ(kits::ThreadsFor(2 * kits::BytesPerThread()), std::min(2, Cores()));
	// At most three: more wait on the memory.
	EXPECT_EQ(kits::ThreadsFor(SIZE_MAX), std::min(3, Cores()));
}

TEST(WorkerPool, LargeJobsAreSharedWithWorkers)
{
	if (Cores() < 2)
		GTEST_SKIP() << "one core: every job stays on the calling thread";
	// Each band waits until a second thread has taken one, so the job cannot
	// pass by the caller taking every band before a worker wakes.
	Record record(64);
	std::atomic<bool> shared{false};
	kits::ForEachBand(64, Large(), [&](size_t first, size_t end) {
		record.Note(first, end);
		{
			std::lock_guard<std::mutex> hold(record.lock);
			if (record.threads.size() > 1)
				shared = true;
		}
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (!shared && std::chrono::steady_clock::now() < deadline)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
	});
	EXPECT_TRUE(record.CoversOnce());
	EXPECT_TRUE(shared);
	EXPECT_LE(record.threads.size(), static_cast<size_t>(std::min(3, Cores())));
}

TEST(WorkerPool, AJobWithinABandRunsWholeInThatBand)
{
	std::atomic<int> wrong{0};
	Record outer(16);
	kits::ForEachBand(16, Large(), [&](size_t first, size_t end) {
		outer.Note(first, end);
		const std::thread::id here = std::this_thread::get_id();
		int bands = 0;
		kits::ForEachBand(100, Large(), [&](size_t a, size_t b) {
			bands++;
			if (std::this_thread::get_id() != here || a != 0 || b != 100)
				wrong++;
		});
		if (bands != 1)
			wrong++;
	});
	EXPECT_TRUE(outer.CoversOnce());
	EXPECT_EQ(wrong, 0);
}

TEST(WorkerPool, JobsFromTwoThreadsAtOnceBothFinish)
{
	// One holds the workers, the other runs its own on its thread meanwhile.
	auto many = [](std::atomic<int>* failures) {
		for (int round = 0; round < 200; round++) {
			Record record(257);
			kits::ForEachBand(257, Large(), [&](size_t first, size_t end) { record.Note(first, end); });
			if (!record.CoversOnce())
				(*failures)++;
		}
	};
	std::atomic<int> failures{0};
	std::thread other(many, &failures);
	many(&failures);
	other.join();
	EXPECT_EQ(failures, 0);
}

TEST(WorkerPool, AForkedChildRunsItsJobsItself)
{
	// The workers are started here first; the child has none of them.
	Record warm(64);
	kits::ForEachBand(64, Large(), [&](size_t first, size_t end) { warm.Note(first, end); });
	ASSERT_TRUE(warm.CoversOnce());

	const pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		Record record(64);
		kits::ForEachBand(64, Large(), [&](size_t first, size_t end) { record.Note(first, end); });
		const bool alone = record.threads.size() == 1 && record.bands.size() == 1;
		_exit(record.CoversOnce() && alone ? 0 : 1);
	}
	int status = 0;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	pid_t done = 0;
	while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	if (done == 0) {
		kill(child, SIGKILL);
		waitpid(child, &status, 0);
		FAIL() << "the child's job did not finish (waiting for workers it does not have)";
	}
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(RowBands, CoverTheRowsOnceAndIgnoreNothingToDo)
{
	// A row's bytes so large that their product overflows: still one pass.
	for (size_t bytesPerRow : {size_t(1), size_t(1) << 20, SIZE_MAX / 2}) {
		Record record(3000);
		run_row_bands(3000, bytesPerRow, [](void* data, int32 first, int32 end) {
			static_cast<Record*>(data)->Note(static_cast<size_t>(first), static_cast<size_t>(end));
		}, &record);
		EXPECT_TRUE(record.CoversOnce()) << bytesPerRow << " bytes a row";
	}
	int calls = 0;
	auto count = [](void* data, int32, int32) { ++*static_cast<int*>(data); };
	run_row_bands(0, 100, count, &calls);
	run_row_bands(-5, 100, count, &calls);
	run_row_bands(10, 100, NULL, &calls);
	EXPECT_EQ(calls, 0);
}

namespace {

std::unique_ptr<BBitmap> Pattern(int32 width, int32 height, color_space space)
{
	auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, width - 1, height - 1), space);
	// 257 different rows in turn, every byte of a row its own.
	std::vector<std::vector<uint8>> rows(257, std::vector<uint8>(bitmap->BytesPerRow()));
	for (size_t k = 0; k < rows.size(); k++) {
		for (size_t i = 0; i < rows[k].size(); i++)
			rows[k][i] = static_cast<uint8>(i * 7 + k * 13 + i / 251);
	}
	for (int32 y = 0; y < height; y++)
		std::memcpy(kits::RowOf(*bitmap, y), rows[y % rows.size()].data(), bitmap->BytesPerRow());
	return bitmap;
}

// Rows enough for a frame of this width and pixel size to be shared out.
int32 RowsForWorkers(int32 width, size_t touchedPerPixel)
{
	return static_cast<int32>(2 * kits::BytesPerThread() / (width * touchedPerPixel) + 3);
}

}  // namespace

TEST(WorkerPool, LargeDrawingsGiveEveryPixelAsOneThreadDoes)
{
	const int32 width = 2048;
	struct Case {
		const char* what;
		color_space from, to;
		BPoint where;
	} cases[] = {
		{"whole rows, one block", B_RGB32, B_RGB32, BPoint(0, 0)},
		{"moved, row by row, clipped", B_RGB32, B_RGB32, BPoint(-3, 5)},
		{"converted", B_RGB32, B_RGB16, BPoint(0, -2)},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		const int32 height = RowsForWorkers(width, 4 + bytes_per_pixel_of(c.to));
		std::unique_ptr<BBitmap> picture = Pattern(width, height, c.from);
		BBitmap raster(picture->Bounds(), c.to);
		std::memset(raster.Bits(), 0x5a, raster.BitsLength());
		BView view(raster.Bounds(), "big", 0, B_WILL_DRAW);
		kits::SetViewTarget(&view, &raster);
		view.SetDrawingMode(B_OP_COPY);
		view.DrawBitmap(picture.get(), c.where);

		// What one thread gives: the same layout copied as it is, another
		// converted pixel by pixel; nothing outside the picture changes.
		BBitmap expected(raster.Bounds(), c.to);
		std::memset(expected.Bits(), 0x5a, expected.BitsLength());
		const int32 dx = static_cast<int32>(c.where.x), dy = static_cast<int32>(c.where.y);
		const size_t fromBpp = bytes_per_pixel_of(c.from), toBpp = bytes_per_pixel_of(c.to);
		for (int32 y = std::max(0, dy); y < std::min(height, height + dy); y++) {
			const int32 left = std::max(0, dx), right = std::min(width, width + dx);
			const uint8* in = kits::RowOf(*picture, y - dy) + (left - dx) * fromBpp;
			uint8* out = kits::RowOf(expected, y) + left * toBpp;
			if (c.from == c.to) {
				std::memcpy(out, in, (right - left) * toBpp);
				continue;
			}
			for (int32 x = left; x < right; x++, in += fromBpp, out += toBpp)
				kits::PackPixel(kits::UnpackPixel(in, c.from), c.to, out);
		}
		for (int32 y = 0; y < height; y++) {
			ASSERT_EQ(std::memcmp(kits::RowOf(raster, y), kits::RowOf(expected, y), raster.BytesPerRow()), 0)
				<< "row " << y;
		}
	}
}

TEST(WorkerPool, ALargeScreenIsReadWhole)
{
	const int32 width = 2048, height = RowsForWorkers(width, 8);
	std::unique_ptr<BBitmap> screen = Pattern(width, height, B_RGB32);
	const std::unique_ptr<BBitmap> expected = std::make_unique<BBitmap>(screen->Bounds(), B_RGB32);
	std::memcpy(expected->Bits(), screen->Bits(), screen->BitsLength());
	kits::SetMainScreen(std::move(screen));
	BBitmap snapshot(expected->Bounds(), B_RGB32);
	EXPECT_EQ(BScreen().ReadBitmap(&snapshot, false, NULL), B_OK);
	kits::ClearMainScreen();
	EXPECT_EQ(std::memcmp(snapshot.Bits(), expected->Bits(), expected->BitsLength()), 0);
}
