// SPDX-License-Identifier: MIT
#include "x11/TextDpi.h"

#include <cstdlib>

namespace saverhost {

namespace {

const float kPlainDpi = 96;
const double kMillimetresAnInch = 25.4;

}  // namespace

float ScreenTextDpi(Display* display)
{
	if (const char* set = XGetDefault(display, "Xft", "dpi")) {
		char* end = nullptr;
		const double dpi = std::strtod(set, &end);
		// Without a number, end stays at set; NaN fails both comparisons, so either falls through
		// to the screen's own size.
		if (end != set && dpi >= 1 && dpi <= 10000)
			return float(dpi);
	}
	const int screen = DefaultScreen(display);
	const int millimetres = DisplayHeightMM(display, screen);
	if (millimetres <= 0)
		return kPlainDpi;
	// 1080 pixels over 286 mm give 1080 * 25.4 / 286, about 95.9.
	return float(DisplayHeight(display, screen) * kMillimetresAnInch / millimetres);
}

}  // namespace saverhost
