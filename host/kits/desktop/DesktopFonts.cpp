// SPDX-License-Identifier: MIT
#include <host/DesktopFonts.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>

namespace {

// FreeType objects are not thread-safe: one lock guards the library, every
// face and fontconfig.
std::mutex sFontMutex;
FT_Library sLibrary = NULL;
// Set when FT_Init_FreeType fails, so that it is not tried again; each face looked up after that
// is stored as NULL.
bool sLibraryFailed = false;

// A NULL face is a remembered failure: the font was not found or could not be opened.
struct FaceEntry {
	FT_Face face = NULL;
};
// The key is family, newline, style. Size is no part of it: one face serves every size, and
// FaceLocked sets the size on each call.
std::map<std::string, FaceEntry> sFaces;
bool sFontconfigStarted = false;

// Hands everything back at exit, fontconfig's caches included, so that a
// leak checker sees only real leaks.
struct FontCleanup {
	// The order matters. FT_Done_FreeType also frees the faces still open, so they go first, while
	// their pointers are valid; an entry does not free its face itself. This object is defined
	// after the mutex and the map, so it is destroyed before them and can still use both.
	~FontCleanup()
	{
		std::lock_guard<std::mutex> guard(sFontMutex);
		for (auto& [key, entry] : sFaces) {
			if (entry.face != NULL)
				FT_Done_Face(entry.face);
		}
		sFaces.clear();
		if (sLibrary != NULL)
			FT_Done_FreeType(sLibrary);
		sLibrary = NULL;
		if (sFontconfigStarted)
			FcFini();
		sFontconfigStarted = false;
	}
} sFontCleanup;

bool StartFontconfigLocked()
{
	if (!sFontconfigStarted)
		sFontconfigStarted = FcInit() == FcTrue;
	return sFontconfigStarted;
}

bool SameName(const char* a, const char* b)
{
	return strcasecmp(a, b) == 0;
}

// Whether any of the pattern's values of a property names the same thing.
bool PatternHas(FcPattern* pattern, const char* object, const char* wanted)
{
	FcChar8* value = NULL;
	for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; i++) {
		if (SameName(reinterpret_cast<const char*>(value), wanted))
			return true;
	}
	return false;
}

bool FindFileLocked(const char* family, const char* style, std::string* file, int* index,
	std::string* error)
{
	// Built before the NULL check so that the error message can name whichever half was given.
	std::string name = std::string(family ? family : "") + " " + (style ? style : "");
	if (family == NULL || style == NULL || !StartFontconfigLocked()) {
		if (error)
			*error = "cannot look up font " + name;
		return false;
	}
	FcPattern* pattern = FcPatternCreate();
	FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
	FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
	// FcFontMatch expects both substitutions, the configuration's and then the defaults, to have
	// been made on the pattern.
	FcConfigSubstitute(NULL, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result = FcResultNoMatch;
	FcPattern* match = FcFontMatch(NULL, pattern, &result);
	FcPatternDestroy(pattern);
	bool found = false;
	FcChar8* path = NULL;
	// fontconfig always offers something; only the very family and style do.
	if (match != NULL && PatternHas(match, FC_FAMILY, family) && PatternHas(match, FC_STYLE, style)
		&& FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
		int faceIndex = 0;
		FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex);
		// path points into match, so it is copied out before match is destroyed below.
		if (file)
			*file = reinterpret_cast<const char*>(path);
		if (index)
			*index = faceIndex;
		found = true;
	}
	if (match != NULL)
		FcPatternDestroy(match);
	if (!found && error)
		*error = "font " + name + " is not installed";
	return found;
}

// The face of a family and style, at a size; NULL when it cannot be loaded.
FT_Face FaceLocked(const char* family, const char* style, float size)
{
	if (family == NULL || style == NULL)
		return NULL;
	// The newline keeps "A B" with "C" apart from "A" with "B C".
	std::string key = std::string(family) + '\n' + style;
	auto at = sFaces.find(key);
	if (at == sFaces.end()) {
		FaceEntry entry;
		if (sLibrary == NULL && !sLibraryFailed && FT_Init_FreeType(&sLibrary) != 0) {
			sLibrary = NULL;
			sLibraryFailed = true;
		}
		std::string file;
		int index = 0;
		if (sLibrary != NULL && FindFileLocked(family, style, &file, &index, NULL)) {
			if (FT_New_Face(sLibrary, file.c_str(), index, &entry.face) != 0)
				entry.face = NULL;
		}
		// Stored even when loading failed, so later calls with this name skip fontconfig and the
		// file.
		at = sFaces.emplace(key, entry).first;
	}
	FT_Face face = at->second.face;
	// Written as !(size > 0) so that NaN is refused too.
	if (face == NULL || !(size > 0) || size > 4096)
		return NULL;
	// FreeType takes sizes in 64ths of a point: 12.5 becomes 800. At 72 dpi a point is one pixel,
	// so size is in pixels.
	FT_F26Dot6 charSize = static_cast<FT_F26Dot6>(std::lround(size * 64));
	if (FT_Set_Char_Size(face, 0, charSize, 72, 72) != 0)
		return NULL;
	return face;
}

// The next code point of UTF-8 text; malformed bytes stand for themselves.
uint32 NextCodePoint(const char* text, int32 length, int32* at)
{
	const uint8* s = reinterpret_cast<const uint8*>(text);
	uint8 c = s[*at];
	int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
	// A sequence cut off by the end of the text gives its first byte alone, so nothing is read
	// past length. The caller keeps *at below length.
	if (extra == 0 || *at + extra >= length) {
		(*at)++;
		return c;
	}
	// The mask keeps the lead byte's payload. For e2 82 ac, extra is 2 and the mask 0x0f: 0x2,
	// then 0x82, then 0x20ac.
	uint32 code = c & (0x3f >> extra);
	for (int i = 1; i <= extra; i++) {
		// Only the lead byte is consumed here; the bytes after it are read afresh by the next
		// call.
		if ((s[*at + i] & 0xc0) != 0x80) {
			(*at)++;
			return c;
		}
		code = (code << 6) | (s[*at + i] & 0x3f);
	}
	*at += extra + 1;
	return code;
}

// Each method takes the lock once and then calls only the Locked helpers, as std::mutex cannot be
// locked twice by one thread. The lock is held until the method is done with the face, since
// another call could change its size or glyph slot.
class FreeTypeFonts : public kits::FontBackend {
public:
	bool Check(const char* family, const char* style, float size, std::string* error) override
	{
		std::lock_guard<std::mutex> guard(sFontMutex);
		// Looking up first gives the more exact reason, and turns away a NULL family or style
		// before the message below joins them.
		if (!FindFileLocked(family, style, NULL, NULL, error))
			return false;
		if (FaceLocked(family, style, size) == NULL) {
			if (error)
				*error = std::string("cannot load font ") + family + " " + style;
			return false;
		}
		return true;
	}

	float StringWidth(const char* family, const char* style, float size, const char* text,
		int32 length) override
	{
		std::lock_guard<std::mutex> guard(sFontMutex);
		FT_Face face = FaceLocked(family, style, size);
		if (face == NULL)
			return 0;
		// Summed in 64ths of a pixel and divided once at the end. A character that fails to load
		// adds no width, just as Render does not move its pen for it.
		FT_Pos width = 0;
		for (int32 at = 0; at < length;) {
			uint32 code = NextCodePoint(text, length, &at);
			if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) == 0)
				width += face->glyph->advance.x;
		}
		return static_cast<float>(width) / 64.0f;
	}

	font_height Height(const char* family, const char* style, float size) override
	{
		std::lock_guard<std::mutex> guard(sFontMutex);
		FT_Face face = FaceLocked(family, style, size);
		if (face == NULL)
			return font_height{0, 0, 0};
		const FT_Size_Metrics& m = face->size->metrics;
		float ascent = static_cast<float>(m.ascender) / 64.0f;
		// FreeType's descender is negative below the baseline, hence the sign. With ascender 960,
		// descender -256 and height 1280, the result is 15, 4 and 1.
		float descent = static_cast<float>(-m.descender) / 64.0f;
		float leading = static_cast<float>(m.height) / 64.0f - ascent - descent;
		return font_height{ascent, descent, leading > 0 ? leading : 0};
	}

	void Render(const char* family, const char* style, float size, const char* text, int32 length,
		int32 x, int32 baseline, const std::function<void(int32, int32, uint8)>& sink) override
	{
		std::lock_guard<std::mutex> guard(sFontMutex);
		FT_Face face = FaceLocked(family, style, size);
		if (face == NULL)
			return;
		FT_Pos pen = 0;
		for (int32 at = 0; at < length;) {
			uint32 code = NextCodePoint(text, length, &at);
			if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0)
				continue;
			FT_GlyphSlot glyph = face->glyph;
			const FT_Bitmap& bitmap = glyph->bitmap;
			// Glyphs in other pixel modes are not drawn, but the pen still moves past them.
			if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
				int32 left = x + static_cast<int32>(pen >> 6) + glyph->bitmap_left;
				// bitmap_top counts upwards from the baseline while y grows downwards.
				int32 top = baseline - glyph->bitmap_top;
				for (unsigned row = 0; row < bitmap.rows; row++) {
					// Rows are pitch bytes apart, which need not equal the width.
					const uint8* line = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
					for (unsigned col = 0; col < bitmap.width; col++) {
						// The sink gets only non-zero coverage, at positions not clipped here,
						// which may be negative. It runs with the font lock held, so it must not
						// call back into these fonts.
						if (line[col] != 0)
							sink(left + static_cast<int32>(col), top + static_cast<int32>(row),
								line[col]);
					}
				}
			}
			pen += glyph->advance.x;
		}
	}
};

}  // namespace

namespace kits {

FontBackend& DesktopFonts()
{
	// Made on the first call and kept until exit, so the pointer given to SetFontBackend stays
	// valid while the program runs.
	static FreeTypeFonts fonts;
	return fonts;
}

void UseDesktopFonts()
{
	SetFontBackend(&DesktopFonts());
}

bool FindFontFile(const char* family, const char* style, std::string* file, std::string* error)
{
	std::lock_guard<std::mutex> guard(sFontMutex);
	return FindFileLocked(family, style, file, NULL, error);
}

}  // namespace kits
