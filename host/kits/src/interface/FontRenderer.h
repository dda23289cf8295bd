// SPDX-License-Identifier: MIT
#ifndef KITS_FONT_RENDERER_H
#define KITS_FONT_RENDERER_H

#include <Font.h>

#include <functional>

namespace kits::fonts {

// Text through the host's font back-end (host/FontBackend.h). A font that
// cannot be had measures 0 and draws nothing; hosts learn of it beforehand
// through CheckSystemFonts.

// The bytes of text before its end or its first NUL, at most length when
// that is not negative.
int32 TextLength(const char* text, int32 length);

float StringWidth(const char* family, const char* style, float size, const char* text,
	int32 length);
font_height Height(const char* family, const char* style, float size);

// Anti-aliased glyph coverage of a string whose pen starts at (x, baseline),
// in whole pixels: sink(px, py, coverage) for every covered pixel.
void Render(const char* family, const char* style, float size, const char* text, int32 length,
	int32 x, int32 baseline, const std::function<void(int32, int32, uint8)>& sink);

}  // namespace kits::fonts

#endif
