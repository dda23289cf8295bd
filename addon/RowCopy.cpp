// SPDX-License-Identifier: MIT
// Built with -fno-tree-loop-distribute-patterns under GCC, so that the
// compiler does not turn the loops below back into a memcpy call.

#include "RowCopy.h"

#include <cstdint>
#include <cstring>

namespace {

typedef unsigned char Vector16 __attribute__((vector_size(16)));
typedef unsigned char Vector32 __attribute__((vector_size(32)));

template <typename Chunk>
__attribute__((always_inline)) inline void copy_one(unsigned char* to, const unsigned char* from)
{
	Chunk chunk;
	std::memcpy(&chunk, from, sizeof chunk);
	std::memcpy(to, &chunk, sizeof chunk);
}

// From one to two chunks' worth of bytes: a chunk from the start and one that
// ends on the last byte, overlapping in the middle.
template <typename Chunk>
__attribute__((always_inline)) inline void copy_pair(unsigned char* to, const unsigned char* from,
	size_t bytes)
{
	Chunk head, tail;
	std::memcpy(&head, from, sizeof head);
	std::memcpy(&tail, from + bytes - sizeof tail, sizeof tail);
	std::memcpy(to, &head, sizeof head);
	std::memcpy(to + bytes - sizeof tail, &tail, sizeof tail);
}

__attribute__((always_inline)) inline void copy_short(unsigned char* to, const unsigned char* from,
	size_t bytes)
{
	if (bytes >= 16)
		copy_pair<Vector16>(to, from, bytes);
	else if (bytes >= 8)
		copy_pair<uint64_t>(to, from, bytes);
	else if (bytes >= 4)
		copy_pair<uint32_t>(to, from, bytes);
	else if (bytes >= 2)
		copy_pair<uint16_t>(to, from, bytes);
	else if (bytes == 1)
		*to = *from;
}

// Vectors of the given size, four at a time, with aligned stores: a first
// unaligned vector, then whole vectors from the next aligned target address,
// then one vector that ends on the last byte. The overlaps rewrite bytes with
// the values they already hold, which is sound because the buffers are apart.
template <typename Vector>
__attribute__((always_inline)) inline void copy_vectors(unsigned char* to, const unsigned char* from,
	size_t bytes)
{
	const size_t width = sizeof(Vector);
	if (bytes < width) {
		copy_short(to, from, bytes);
		return;
	}
	if (bytes <= 2 * width) {
		copy_pair<Vector>(to, from, bytes);
		return;
	}
	unsigned char* const end = to + bytes;
	const unsigned char* const fromEnd = from + bytes;
	copy_one<Vector>(to, from);
	size_t skip = width - (reinterpret_cast<uintptr_t>(to) & (width - 1));
	to += skip;
	from += skip;
	while (static_cast<size_t>(end - to) > 4 * width) {
		Vector a, b, c, d;
		std::memcpy(&a, from, width);
		std::memcpy(&b, from + width, width);
		std::memcpy(&c, from + 2 * width, width);
		std::memcpy(&d, from + 3 * width, width);
		std::memcpy(to, &a, width);
		std::memcpy(to + width, &b, width);
		std::memcpy(to + 2 * width, &c, width);
		std::memcpy(to + 3 * width, &d, width);
		to += 4 * width;
		from += 4 * width;
	}
	while (static_cast<size_t>(end - to) > width) {
		copy_one<Vector>(to, from);
		to += width;
		from += width;
	}
	copy_one<Vector>(end - width, fromEnd - width);
}

#if defined(__x86_64__) || defined(__i386__)
// 32-byte moves where the processor has them; the rest of the add-on is built
// for the baseline instruction set.
__attribute__((target("avx2"))) void copy_wide(unsigned char* to, const unsigned char* from,
	size_t bytes)
{
	copy_vectors<Vector32>(to, from, bytes);
}

bool has_wide()
{
	__builtin_cpu_init();
	return __builtin_cpu_supports("avx2");
}
#elif !defined(__wasm_bulk_memory__)
void copy_wide(unsigned char* to, const unsigned char* from, size_t bytes)
{
	copy_vectors<Vector16>(to, from, bytes);
}

bool has_wide()
{
	return false;
}
#endif

}  // namespace

void qk_copy_span_narrow(void* target, const void* source, size_t bytes)
{
	copy_vectors<Vector16>(static_cast<unsigned char*>(target),
		static_cast<const unsigned char*>(source), bytes);
}

void qk_copy_span(void* target, const void* source, size_t bytes)
{
#if defined(__wasm_bulk_memory__)
	// In WebAssembly a copy of a size known only at run time is one
	// memory.copy, which the engine makes with the processor's own widest
	// moves: faster than the 16-byte vectors WebAssembly offers.
	std::memcpy(target, source, bytes);
#else
	static const bool wide = has_wide();
	unsigned char* to = static_cast<unsigned char*>(target);
	const unsigned char* from = static_cast<const unsigned char*>(source);
	if (wide)
		copy_wide(to, from, bytes);
	else
		copy_vectors<Vector16>(to, from, bytes);
#endif
}
