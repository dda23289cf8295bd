// SPDX-License-Identifier: MIT
#include <Font.h>

#include "FontRenderer.h"

#include <cstring>

namespace {

// Keeps a font as a family name, a style name and a size, and asks kits::fonts for measurements on
// each call rather than caching them. The constructors store names without looking them up, so the
// system fonts can be built at load time before a back-end exists. Whole-font copies go through
// _Set, which relies on CopyName to cut long names.
const char kSansFamily[] = "DejaVu Sans";
const char kMonoFamily[] = "DejaVu Sans Mono";
const char kBookStyle[] = "Book";
const char kBoldStyle[] = "Bold";
const float kSystemSize = 12.0f;

// Copies at most B_FONT_FAMILY_LENGTH bytes and then terminates, so the target needs one byte more
// than that. memmove allows source and target to be the same buffer, as when a font is set from
// its own names.
void CopyName(char* to, const char* from)
{
	size_t length = strnlen(from, B_FONT_FAMILY_LENGTH);
	std::memmove(to, from, length);
	to[length] = '\0';
}

}  // namespace

// Only names at load time: fonts are looked up when first used.
struct _SystemFont {
	static BFont Make(const char* family, const char* style)
	{
		return BFont(family, style, kSystemSize);
	}
};

static const BFont sPlainFont = _SystemFont::Make(kSansFamily, kBookStyle);
static const BFont sBoldFont = _SystemFont::Make(kSansFamily, kBoldStyle);
static const BFont sFixedFont = _SystemFont::Make(kMonoFamily, kBookStyle);

const BFont* be_plain_font = &sPlainFont;
const BFont* be_bold_font = &sBoldFont;
const BFont* be_fixed_font = &sFixedFont;

BFont::BFont()
{
	_Set(kSansFamily, kBookStyle, kSystemSize);
}

BFont::BFont(const char* family, const char* style, float size)
{
	_Set(family, style, size);
}

BFont::BFont(const BFont& font)
{
	_Set(font.fFamily, font.fStyle, font.fSize);
}

BFont::BFont(const BFont* font)
{
	if (font != NULL)
		_Set(font->fFamily, font->fStyle, font->fSize);
	else
		_Set(kSansFamily, kBookStyle, kSystemSize);
}

BFont& BFont::operator=(const BFont& font)
{
	if (this != &font)
		_Set(font.fFamily, font.fStyle, font.fSize);
	return *this;
}

// Both names must be non-null, since CopyName reads them unchecked.
void BFont::_Set(const char* family, const char* style, float size)
{
	CopyName(fFamily, family);
	CopyName(fStyle, style);
	fSize = size;
}

status_t BFont::SetFamilyAndStyle(const char* family, const char* style)
{
	if (family == NULL || style == NULL)
		return B_BAD_VALUE;
	// The name is kept even when nothing installed has it, so that the
	// failure shows where the font is used rather than here.
	CopyName(fFamily, family);
	CopyName(fStyle, style);
	// An ascent of 0 is the sign of a font that cannot be had, which includes having no back-end.
	// A size of 0 or less is replaced by 12 for this test, so that it does not decide the answer.
	return kits::fonts::Height(fFamily, fStyle, fSize > 0 ? fSize : kSystemSize).ascent > 0
		? B_OK
		: B_NAME_NOT_FOUND;
}

void BFont::GetFamilyAndStyle(font_family* family, font_style* style) const
{
	if (family != NULL)
		CopyName(*family, fFamily);
	if (style != NULL)
		CopyName(*style, fStyle);
}

void BFont::SetSize(float size)
{
	fSize = size;
}

float BFont::Size() const
{
	return fSize;
}

uint16 BFont::Face() const
{
	// The match is case-sensitive and finds the word anywhere, so "Bold Oblique" counts as bold.
	return std::strstr(fStyle, "Bold") != NULL ? B_BOLD_FACE : B_REGULAR_FACE;
}

void BFont::SetTo(const BFont& source, uint32 mask)
{
	if (mask & B_FONT_FAMILY_AND_STYLE) {
		CopyName(fFamily, source.fFamily);
		CopyName(fStyle, source.fStyle);
	}
	if (mask & B_FONT_SIZE)
		fSize = source.fSize;
}

float BFont::StringWidth(const char* string) const
{
	return StringWidth(string, -1);
}

float BFont::StringWidth(const char* string, int32 length) const
{
	return kits::fonts::StringWidth(fFamily, fStyle, fSize, string, length);
}

void BFont::GetHeight(font_height* height) const
{
	if (height != NULL)
		*height = kits::fonts::Height(fFamily, fStyle, fSize);
}

bool BFont::operator==(const BFont& font) const
{
	return std::strcmp(fFamily, font.fFamily) == 0 && std::strcmp(fStyle, font.fStyle) == 0
		&& fSize == font.fSize;
}
