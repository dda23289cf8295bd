// SPDX-License-Identifier: MIT
#ifndef KITS_HOST_FONT_BACKEND_H
#define KITS_HOST_FONT_BACKEND_H

#include <Font.h>

#include <functional>
#include <string>

namespace kits {

// Whatever draws and measures text for the kits: the desktop's font files,
// or a page's canvas. Texts arrive as UTF-8 of a known length (no NUL
// within). Calls can come from any thread; a back-end guards its own state.
class FontBackend {
public:
	virtual ~FontBackend() = default;

	// Whether text in the family and style can be drawn at the size; false
	// with a one-line reason otherwise.
	virtual bool Check(const char* family, const char* style, float size, std::string* error) = 0;

	// A font that cannot be had measures 0 and draws nothing.
	virtual float StringWidth(const char* family, const char* style, float size, const char* text,
		int32 length) = 0;
	virtual font_height Height(const char* family, const char* style, float size) = 0;

	// Anti-aliased coverage of a string whose pen starts at (x, baseline),
	// in whole pixels: sink(px, py, coverage) for every covered pixel.
	virtual void Render(const char* family, const char* style, float size, const char* text,
		int32 length, int32 x, int32 baseline,
		const std::function<void(int32, int32, uint8)>& sink) = 0;
};

// The back-end every BFont and BView goes through, set by the host before
// any text is used; not owned, and it must outlive that use. Without one,
// text measures 0, draws nothing and no font is found.
void SetFontBackend(FontBackend* backend);
FontBackend* CurrentFontBackend();

}  // namespace kits

#endif
