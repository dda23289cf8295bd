// SPDX-License-Identifier: MIT
#ifndef QK_ROW_COPY_H
#define QK_ROW_COPY_H

#include <cstddef>

// Copies bytes bytes between buffers that do not overlap. It moves vectors
// of its own (32 bytes where the processor has them, else 16) rather than
// calling memcpy: for row-sized copies the C library may choose a string-move
// instruction whose speed drops several times at some distances between
// source and target, and a rotated row puts them at every distance.
// In WebAssembly with bulk memory it is the engine's memory.copy.
void qk_copy_span(void* target, const void* source, size_t bytes);

// The same with 16-byte vectors whatever the processor has: what
// qk_copy_span falls back to.
void qk_copy_span_narrow(void* target, const void* source, size_t bytes);

#endif
