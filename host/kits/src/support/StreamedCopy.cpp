// SPDX-License-Identifier: MIT
#include <StreamedCopy.h>

#include <host/BlockCopy.h>

#include "../interface/ShownFrame.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__) || defined(__i386__)

// Whole lines from an aligned target, with 32-byte moves where the
// processor has them.
__attribute__((target("avx2"))) void StreamLinesWide(uint8_t* to, const uint8_t* from, size_t lines)
{
	for (; lines > 0; lines--, to += 64, from += 64) {
		const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
		const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
		// The streaming store needs a 32-byte aligned target, which the head copy in copy_streamed
		// provides; the source may have any alignment, hence the unaligned loads.
		_mm256_stream_si256(reinterpret_cast<__m256i*>(to), a);
		_mm256_stream_si256(reinterpret_cast<__m256i*>(to + 32), b);
	}
}

void StreamLinesNarrow(uint8_t* to, const uint8_t* from, size_t lines)
{
	for (; lines > 0; lines--, to += 64, from += 64) {
		const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
		const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
		const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
		const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
		_mm_stream_si128(reinterpret_cast<__m128i*>(to), a);
		_mm_stream_si128(reinterpret_cast<__m128i*>(to + 16), b);
		_mm_stream_si128(reinterpret_cast<__m128i*>(to + 32), c);
		_mm_stream_si128(reinterpret_cast<__m128i*>(to + 48), d);
	}
}

bool HasWide()
{
	__builtin_cpu_init();
	return __builtin_cpu_supports("avx2");
}

void StreamLines(uint8_t* to, const uint8_t* from, size_t lines)
{
	// Probed once, on the first call; the language makes this initialisation safe when several
	// bands arrive together.
	static const bool wide = HasWide();
	if (wide)
		StreamLinesWide(to, from, lines);
	else
		StreamLinesNarrow(to, from, lines);
}

#endif

}  // namespace

bool rows_stream_into(const void* target, size_t bytes)
{
#if defined(__x86_64__) || defined(__i386__)
	// The size is tested first, so a small copy never pays for the frame lookup.
	return bytes >= kits::BlockCopy::ShownThreshold() && kits::InShownFrame(target);
#else
	(void)target;
	(void)bytes;
	return false;
#endif
}

// Streamed stores are weakly ordered and no fence is issued here; RunOn in RowBands.cpp issues one
// after each band, before the band counts as done.
void copy_streamed(void* target, const void* source, size_t bytes)
{
	uint8_t* to = static_cast<uint8_t*>(target);
	const uint8_t* from = static_cast<const uint8_t*>(source);
#if defined(__x86_64__) || defined(__i386__)
	// A line written in part by streamed stores and in part by others is
	// slow to combine: only whole lines stream.
	size_t head = (64 - (reinterpret_cast<uintptr_t>(to) & 63)) & 63;
	// A copy that ends before the next line boundary is all head, and nothing is left to stream.
	if (head > bytes)
		head = bytes;
	std::memcpy(to, from, head);
	to += head;
	from += head;
	bytes -= head;
	// With a target address ending in 0x30 and 200 bytes, the head takes 16, two lines stream 128
	// and the tail is 56.
	StreamLines(to, from, bytes / 64);
	to += bytes & ~size_t(63);
	from += bytes & ~size_t(63);
	bytes &= 63;
#endif
	// The tail on x86; elsewhere this is the whole copy.
	std::memcpy(to, from, bytes);
}
