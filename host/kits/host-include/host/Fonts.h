// SPDX-License-Identifier: MIT
#ifndef KITS_HOST_FONTS_H
#define KITS_HOST_FONTS_H

#include <string>

namespace kits {

// Whether the system fonts (plain, bold, fixed) can be drawn with the font
// back-end in use (host/FontBackend.h); a host that draws text checks this
// first and stops with the reason when they cannot.
bool CheckSystemFonts(std::string* error);

}  // namespace kits

#endif
