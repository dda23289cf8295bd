// SPDX-License-Identifier: MIT
#include <host/BlockCopy.h>
#include <host/CacheSize.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kits {

namespace {

// KITS_STREAM_BYTES, when it is set to a number.
bool ReadGiven(size_t* threshold)
{
	if (const char* given = std::getenv("KITS_STREAM_BYTES")) {
		char* end = nullptr;
		unsigned long long value = std::strtoull(given, &end, 10);
		if (end != given && *end == '\0' && given[0] != '-') {
			*threshold = value == 0 ? SIZE_MAX : static_cast<size_t>(value);
			return true;
		}
	}
	return false;
}

size_t ReadThreshold()
{
	size_t threshold;
	if (ReadGiven(&threshold))
		return threshold;
	size_t cache = LastLevelCacheBytes();
	if (cache == 0)
		cache = size_t(32) << 20;  // unknown: the cache of a common desktop processor
	// A frame goes through three buffers of its size (the snapshot, the work
	// bitmap, the view); once they fill more than half the cache, a copy
	// that keeps the view out of it leaves the other two there, which
	// measures faster. Below that, cached stores are faster.
	return cache / 6;
}

#if defined(__SSE2__)
void StreamCopy(uint8_t* dst, const uint8_t* src, size_t bytes)
{
	// Streamed stores want an aligned destination; the head goes plainly.
	size_t head = (16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15;
	if (head > bytes)
		head = bytes;
	std::memcpy(dst, src, head);
	dst += head;
	src += head;
	bytes -= head;
	for (; bytes >= 64; bytes -= 64, dst += 64, src += 64) {
		const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
		const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
		const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
		const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 48));
		_mm_stream_si128(reinterpret_cast<__m128i*>(dst), a);
		_mm_stream_si128(reinterpret_cast<__m128i*>(dst + 16), b);
		_mm_stream_si128(reinterpret_cast<__m128i*>(dst + 32), c);
		_mm_stream_si128(reinterpret_cast<__m128i*>(dst + 48), d);
	}
	std::memcpy(dst, src, bytes);
}
#endif

}  // namespace

size_t BlockCopy::Threshold()
{
	static const size_t threshold = ReadThreshold();
	return threshold;
}

size_t BlockCopy::ShownThreshold()
{
	static const size_t threshold = [] {
		size_t given;
		return ReadGiven(&given) ? given : 1;
	}();
	return threshold;
}

BlockCopy::BlockCopy(size_t totalBytes, size_t threshold)
#if defined(__SSE2__)
	: fStream(totalBytes >= threshold)
#else
	: fStream(false)
#endif
{
	(void)totalBytes;
	(void)threshold;
}

void BlockCopy::Copy(void* dst, const void* src, size_t bytes) const
{
#if defined(__SSE2__)
	if (fStream) {
		StreamCopy(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), bytes);
		return;
	}
#endif
	std::memcpy(dst, src, bytes);
}

void BlockCopy::Finish() const
{
#if defined(__SSE2__)
	if (fStream)
		_mm_sfence();
#endif
}

}  // namespace kits
