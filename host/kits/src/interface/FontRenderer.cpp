// SPDX-License-Identifier: MIT
#include "FontRenderer.h"

#include <host/FontBackend.h>
#include <host/Fonts.h>

#include <atomic>

namespace {

// Passes text measuring and drawing to one process-wide back-end, held as an atomic pointer that
// SetFontBackend replaces. The functions in kits::fonts load it, cut any text with TextLength, and
// return zeros or draw nothing when it is null. The pointer is not deleted here, so the back-end
// has to outlive its use.
std::atomic<kits::FontBackend*> sBackend{nullptr};

}  // namespace

namespace kits {

void SetFontBackend(FontBackend* backend)
{
	sBackend.store(backend);
}

FontBackend* CurrentFontBackend()
{
	return sBackend.load();
}

bool CheckSystemFonts(std::string* error)
{
	FontBackend* backend = CurrentFontBackend();
	const BFont* fonts[] = {be_plain_font, be_bold_font, be_fixed_font};
	for (const BFont* font : fonts) {
		font_family family;
		font_style style;
		font->GetFamilyAndStyle(&family, &style);
		// Without a back-end the first font already fails, so the error names the plain font.
		if (backend == nullptr) {
			if (error)
				*error = std::string("no font back-end to draw ") + family + " " + style;
			return false;
		}
		if (!backend->Check(family, style, font->Size(), error))
			return false;
	}
	return true;
}

namespace fonts {

int32 TextLength(const char* text, int32 length)
{
	if (text == NULL)
		return 0;
	int32 n = 0;
	// The limit is tested before the byte is read, so text without a NUL works when length is
	// given: "abc" yields 2 for length 2 and 3 for -1.
	while ((length < 0 || n < length) && text[n] != '\0')
		n++;
	return n;
}

float StringWidth(const char* family, const char* style, float size, const char* text,
	int32 length)
{
	FontBackend* backend = CurrentFontBackend();
	if (backend == nullptr || family == NULL || style == NULL)
		return 0;
	return backend->StringWidth(family, style, size, text, TextLength(text, length));
}

font_height Height(const char* family, const char* style, float size)
{
	FontBackend* backend = CurrentFontBackend();
	if (backend == nullptr || family == NULL || style == NULL)
		return font_height{0, 0, 0};
	return backend->Height(family, style, size);
}

void Render(const char* family, const char* style, float size, const char* text, int32 length,
	int32 x, int32 baseline, const std::function<void(int32, int32, uint8)>& sink)
{
	// Loading once keeps the null test and the call on the same back-end if another thread swaps
	// it.
	FontBackend* backend = CurrentFontBackend();
	length = TextLength(text, length);
	if (backend == nullptr || family == NULL || style == NULL || length == 0)
		return;
	backend->Render(family, style, size, text, length, x, baseline, sink);
}

}  // namespace fonts
}  // namespace kits
