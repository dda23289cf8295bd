// SPDX-License-Identifier: MIT
#include "CanvasFonts.h"

#include <host/FontBackend.h>

#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

// One 2D context for all text, made on first use.
EM_JS(int, qk_js_text_ready, (), {
	if (!Module.qkText) {
		// One pixel is enough, as this context only measures; qk_js_text_render makes a canvas of
		// its own to draw on. Where neither kind of canvas exists, qkText stays null and the next
		// call looks again.
		var canvas = typeof OffscreenCanvas !== 'undefined' ? new OffscreenCanvas(1, 1)
			: typeof document !== 'undefined' ? document.createElement('canvas') : null;
		Module.qkText = canvas ? canvas.getContext('2d') : null;
	}
	return Module.qkText ? 1 : 0;
});

// The length counts bytes, not characters, and UTF8ToString also stops at a NUL. The context is
// shared, so the font is set on each call.
EM_JS(double, qk_js_text_width, (const char* font, const char* text, int length), {
	var ctx = Module.qkText;
	ctx.font = UTF8ToString(font);
	return ctx.measureText(UTF8ToString(text, length)).width;
});

// Ascent and descent of the font into metrics[0] and metrics[1].
EM_JS(void, qk_js_text_height, (const char* font, float size, float* metrics), {
	var ctx = Module.qkText;
	ctx.font = UTF8ToString(font);
	var m = ctx.measureText('Hg');
	var ascent = m.fontBoundingBoxAscent, descent = m.fontBoundingBoxDescent;
	if (!(ascent >= 0)) {
		// Without these metrics the ascent is undefined, which the negated test catches and
		// "ascent < 0" would not. At size 10 the fallback gives 9.3 and 2.4.
		ascent = size * 0.93;
		descent = size * 0.24;
	}
	HEAPF32[metrics >> 2] = ascent;
	HEAPF32[(metrics >> 2) + 1] = descent;
});

// The text's coverage drawn with its pen at (pad, pad + ascent): width and
// height into box[0] and box[1], the alpha bytes (malloc'd, the caller frees
// them) returned; null when there is nothing to draw.
EM_JS(unsigned char*, qk_js_text_render, (const char* font, const char* text, int length,
	int pad, float ascent, float descent, int* box), {
	var ctx = Module.qkText;
	ctx.font = UTF8ToString(font);
	var string = UTF8ToString(text, length);
	var width = Math.ceil(ctx.measureText(string).width) + 2 * pad;
	var height = Math.ceil(ascent + descent) + 2 * pad;
	if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
		return 0;
	var canvas = typeof OffscreenCanvas !== 'undefined' ? new OffscreenCanvas(width, height)
		: document.createElement('canvas');
	canvas.width = width;
	canvas.height = height;
	var draw = canvas.getContext('2d');
	draw.font = ctx.font;
	draw.fillStyle = '#000';
	draw.fillText(string, pad, pad + ascent);
	var pixels = draw.getImageData(0, 0, width, height).data;
	var out = _malloc(width * height);
	if (!out)
		return 0;
	for (var i = 0; i < width * height; i++)
		HEAPU8[out + i] = pixels[i * 4 + 3];
	HEAP32[box >> 2] = width;
	HEAP32[(box >> 2) + 1] = height;
	return out;
});

namespace {

// The CSS font for a family, a style and a size in pixels.
std::string CssFont(const char* family, const char* style, float size)
{
	std::string css;
	if (std::strstr(style, "Bold") != nullptr)
		css += "bold ";
	if (std::strstr(style, "Oblique") != nullptr || std::strstr(style, "Italic") != nullptr)
		css += "italic ";
	// CSS wants weight and style before the size, and the family last. Bold "Noto Sans" at 12
	// becomes: bold 12.000000px "Noto Sans", sans-serif.
	css += std::to_string(size) + "px \"";
	for (const char* c = family; *c != '\0'; c++) {
		// A quote or backslash in the name would end or escape the quoted string, and the canvas
		// ignores a font it cannot parse.
		if (*c != '"' && *c != '\\')
			css += *c;
	}
	css += std::strstr(family, "Mono") != nullptr ? "\", monospace" : "\", sans-serif";
	return css;
}

// Beyond checking the size (NaN fails too), this creates the shared context that the other script
// functions use unchecked, so each method calls it before them.
bool Usable(float size)
{
	return size > 0 && size <= 4096 && qk_js_text_ready();
}

class CanvasFonts : public kits::FontBackend {
public:
	bool Check(const char* family, const char* style, float size, std::string* error) override
	{
		if (Usable(size))
			return true;
		if (error)
			*error = std::string("no canvas to draw ") + family + " " + style + " with";
		return false;
	}

	float StringWidth(const char* family, const char* style, float size, const char* text,
		int32 length) override
	{
		if (!Usable(size) || length == 0)
			return 0;
		return static_cast<float>(qk_js_text_width(CssFont(family, style, size).c_str(), text, length));
	}

	font_height Height(const char* family, const char* style, float size) override
	{
		if (!Usable(size))
			return font_height{0, 0, 0};
		float metrics[2] = {0, 0};
		qk_js_text_height(CssFont(family, style, size).c_str(), size, metrics);
		// The canvas metrics read here have no line gap, so leading is reported as 0.
		return font_height{metrics[0], metrics[1], 0};
	}

	void Render(const char* family, const char* style, float size, const char* text, int32 length,
		int32 x, int32 baseline, const std::function<void(int32, int32, uint8)>& sink) override
	{
		if (!Usable(size))
			return;
		const std::string font = CssFont(family, style, size);
		float metrics[2] = {0, 0};
		qk_js_text_height(font.c_str(), size, metrics);
		// Room on each side for ink that reaches past the advance width, such as a slanted last
		// letter.
		const int pad = 2;
		int box[2] = {0, 0};
		unsigned char* alpha
			= qk_js_text_render(font.c_str(), text, length, pad, metrics[0], metrics[1], box);
		if (alpha == nullptr)
			return;
		const int32 left = x - pad;
		// Undoes the pen offset inside the box. With x 10, baseline 50 and ascent 11.4, the box
		// starts at (8, 37), and its pen row, 13.4, falls on the baseline.
		const int32 top = baseline - static_cast<int32>(std::lround(metrics[0])) - pad;
		for (int32 row = 0; row < box[1]; row++) {
			for (int32 col = 0; col < box[0]; col++) {
				const uint8 coverage = alpha[row * box[0] + col];
				// The sink hears only of pixels with ink, so the empty parts of the box leave the
				// target alone.
				if (coverage != 0)
					sink(left + col, top + row, coverage);
			}
		}
		std::free(alpha);
	}
};

}  // namespace

namespace web {

void UseCanvasFonts()
{
	// Static, because the kits are handed a pointer; repeated calls pass the same object.
	static CanvasFonts fonts;
	kits::SetFontBackend(&fonts);
}

}  // namespace web
