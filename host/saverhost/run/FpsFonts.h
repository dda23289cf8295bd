// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_FPS_FONTS_H
#define SAVERHOST_FPS_FONTS_H

#include "panel/FontCheck.h"

#include <optional>

namespace saverhost {

// --fps on a display: the frame rate is drawn from the first frame after
// the fonts are known good, so that the check is off the first frame's path;
// fonts that cannot be drawn are told once, as soon as that is known.
class FpsFonts {
public:
	explicit FpsFonts(bool wanted);

	// Whether the rate can be drawn over this frame.
	bool Drawable();

	// At the end of a run: a check that ended after the last frame is told
	// too.
	void Finish();

private:
	void Warn();

	std::optional<FontCheck> fCheck;
	bool fWarned = false;
};

}  // namespace saverhost

#endif
