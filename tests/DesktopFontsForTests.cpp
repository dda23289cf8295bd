// SPDX-License-Identifier: MIT
// The tests draw text as saverhost does: through the desktop's fonts, set
// before any test runs.

#include <host/DesktopFonts.h>

namespace {

struct UseDesktopFontsAtStart {
	UseDesktopFontsAtStart() { kits::UseDesktopFonts(); }
} sUseDesktopFonts;

}  // namespace
