#ifndef KITS_HOST_FONTS_H
#define KITS_HOST_FONTS_H

#include <string>

namespace kits {

// The font file that fontconfig holds for a family and style. False, with
// a one-line reason, when none is installed under exactly those names.
bool FindFontFile(const char* family, const char* style, std::string* file, std::string* error);

// Whether the system fonts (plain, bold, fixed) can be loaded; a host that
// draws text checks this first and stops with the reason when they cannot.
bool CheckSystemFonts(std::string* error);

}  // namespace kits

#endif
