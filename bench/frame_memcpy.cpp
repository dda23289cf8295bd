// SPDX-License-Identifier: MIT
// The yardstick of bench/display: how long one memcpy of a frame of the
// given size takes on this machine, in milliseconds: the median of many,
// between buffers that were touched first (no page fault is timed) and that
// take turns, so that together they are well beyond any processor's cache,
// as a run's frames are; "hot" times one pair over and over instead.
//   frame_memcpy BYTES [hot]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
	if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "hot") != 0)) {
		std::fprintf(stderr, "usage: frame_memcpy BYTES [hot]\n");
		return 2;
	}
	const size_t bytes = std::strtoull(argv[1], NULL, 10);
	if (bytes == 0) {
		std::fprintf(stderr, "frame_memcpy: %s: expected a positive number of bytes\n", argv[1]);
		return 2;
	}
	const bool hot = argc == 3;
	const size_t rounded = (bytes + 63) / 64 * 64;
	const size_t kBeyondCaches = size_t(512) << 20;
	const size_t count = hot ? 2 : std::max<size_t>(4, kBeyondCaches / rounded);
	std::vector<char*> buffers;
	for (size_t i = 0; i < count; i++) {
		char* buffer = static_cast<char*>(std::aligned_alloc(64, rounded));
		if (buffer == NULL) {
			std::fprintf(stderr, "frame_memcpy: not enough memory\n");
			return 1;
		}
		std::memset(buffer, static_cast<int>(i), rounded);
		buffers.push_back(buffer);
	}

	std::vector<double> times;
	for (size_t i = 0; i < 61; i++) {
		char* from = buffers[(2 * i) % count];
		char* to = buffers[(2 * i + 1) % count];
		const auto start = std::chrono::steady_clock::now();
		std::memcpy(to, from, bytes);
		const auto end = std::chrono::steady_clock::now();
		// Reading the copy keeps the compiler from dropping it.
		from[i % bytes] = to[(i * 4099) % bytes];
		times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
	}
	std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
	std::printf("%.3f\n", times[times.size() / 2]);
	for (char* buffer : buffers)
		std::free(buffer);
	return 0;
}
