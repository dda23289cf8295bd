// SPDX-License-Identifier: MIT
// The yardstick of bench/display: how long one memcpy of a frame of the
// given size takes on this machine, in milliseconds, measured as
// bench/ratios measures its floor: two buffers of the frame's size, touched
// first (no page fault is timed), one copied into the other over and over;
// repetitions of at least 50 ms of copies each, in this one process. Prints
// each repetition's time per copy, fastest first, so that a caller can show
// their median and how far they spread.
//   frame_memcpy BYTES [REPETITIONS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool ParseCount(const char* text, unsigned long long* value)
{
	char* end = nullptr;
	*value = std::strtoull(text, &end, 10);
	return end != text && *end == '\0' && *value > 0 && text[0] != '-';
}

}  // namespace

int main(int argc, char** argv)
{
	unsigned long long bytes = 0, repetitions = 9;
	if (argc < 2 || argc > 3 || !ParseCount(argv[1], &bytes)
		|| (argc == 3 && (!ParseCount(argv[2], &repetitions) || repetitions > 1000))) {
		std::fprintf(stderr, "usage: frame_memcpy BYTES [REPETITIONS]  (both positive; at most 1000 repetitions)\n");
		return 2;
	}
	const size_t rounded = (bytes + 4095) / 4096 * 4096;
	char* from = static_cast<char*>(std::aligned_alloc(4096, rounded));
	char* to = static_cast<char*>(std::aligned_alloc(4096, rounded));
	if (from == NULL || to == NULL) {
		std::fprintf(stderr, "frame_memcpy: not enough memory for two buffers of %llu bytes\n", bytes);
		return 1;
	}
	std::memset(from, 1, rounded);
	std::memset(to, 2, rounded);

	using Clock = std::chrono::steady_clock;
	const auto kLeast = std::chrono::milliseconds(50);
	std::vector<double> times;
	std::memcpy(to, from, bytes);
	for (unsigned long long r = 0; r < repetitions; r++) {
		int copies = 0;
		const Clock::time_point start = Clock::now();
		Clock::time_point now = start;
		while (copies < 3 || now - start < kLeast) {
			std::memcpy(to, from, bytes);
			// Reading the copy keeps the compiler from dropping it.
			from[copies % bytes] = static_cast<char>(to[(copies * 4099ull) % bytes] + 1);
			copies++;
			now = Clock::now();
		}
		times.push_back(std::chrono::duration<double, std::milli>(now - start).count() / copies);
	}
	std::sort(times.begin(), times.end());
	for (size_t i = 0; i < times.size(); i++)
		std::printf(i == 0 ? "%.3f" : " %.3f", times[i]);
	std::printf("\n");
	std::free(from);
	std::free(to);
	return 0;
}
