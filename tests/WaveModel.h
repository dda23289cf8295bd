// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_WAVE_MODEL_H
#define QK_TESTS_WAVE_MODEL_H

// The wave written out plainly from its definition, without the add-on's
// routines: what the tests that check whole frames compare against.

#include <SupportDefs.h>

#include <cmath>
#include <cstdint>

namespace qktest {

struct WaveSettings {
	int32 amplitude;
	int32 frequency;
	int32 pause;
};

// The envelope entry for a counter: rest, rise 0 .. A-1, fall A .. 1, rest.
inline int32 ModelEnvelope(const WaveSettings& wave, int64_t counter)
{
	const int64_t a = wave.amplitude, p = wave.pause, length = 2 * (a + p);
	const int64_t i = (counter % length + length) % length;
	if (i < p)
		return 0;
	if (i < p + a)
		return static_cast<int32>(i - p);
	if (i < p + 2 * a)
		return static_cast<int32>(a - (i - p - a));
	return 0;
}

// How far row r moves with envelope value e: k = (r - counter) * frequency
// in wrapping 32-bit arithmetic, the sine of k degrees times e, truncated.
inline int32 ModelOffset(int64_t r, int64_t counter, int64_t frequency, int32 e)
{
	const int32 k = static_cast<int32>(static_cast<uint32_t>((r - counter) * frequency));
	const double angle = (3.141592653589793 * k) / 180.0;
	return static_cast<int32>(std::sin(angle) * e);
}

// The same for the frame whose counter is counter.
inline int32 ModelOffset(const WaveSettings& wave, int64_t counter, int64_t r)
{
	return ModelOffset(r, counter, wave.frequency, ModelEnvelope(wave, counter));
}

// Which element of a row of n elements shows at x once the row is rotated
// left by offset (right when negative).
inline int32 ModelSourceElement(int32 x, int32 offset, int32 n)
{
	return static_cast<int32>(((static_cast<int64_t>(x) + offset) % n + n) % n);
}

}  // namespace qktest

#endif
