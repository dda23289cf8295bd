// SPDX-License-Identifier: MIT
#ifndef KITS_HOST_DESKTOP_FONTS_H
#define KITS_HOST_DESKTOP_FONTS_H

#include <host/FontBackend.h>

#include <string>

namespace kits {

// Text on the desktop: FreeType glyphs from the font files fontconfig finds.
// One back-end serves the whole process.
FontBackend& DesktopFonts();

// Makes the desktop back-end the one the kits use.
void UseDesktopFonts();

// The font file that fontconfig holds for a family and style. False, with
// a one-line reason, when none is installed under exactly those names.
bool FindFontFile(const char* family, const char* style, std::string* file, std::string* error);

}  // namespace kits

#endif
