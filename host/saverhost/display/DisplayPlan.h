// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_DISPLAY_PLAN_H
#define SAVERHOST_DISPLAY_PLAN_H

#include "core/Size.h"

#include <optional>
#include <string>

namespace saverhost {

// Where a command shows on a display.
struct DisplayTarget {
	enum Kind {
		kFullScreen,      // over the screen, like a screen saver
		kWindow,          // an ordinary window
		kExistingWindow,  // a window someone else made (xscreensaver), or the root
	} kind = kFullScreen;
	unsigned long windowId = 0;  // kExistingWindow: the window, 0 for the root
	std::string title;           // the title of a window of our own
	// --monitor: the monitor's part of the screen that a window of our own
	// covers (full screen) or opens on, or of the root window that is drawn
	// into; none: full screen over the monitor that holds the picture's
	// origin, the whole root.
	std::optional<ScreenArea> monitor;
};

// Where a command shows, worked out from its options, --out and the
// environment.
struct DisplayPlan {
	bool show = false;          // false: write a file instead
	DisplayTarget target;
	Size windowSize = {0, 0};   // --window=WxH, 0x0 when not given
};

}  // namespace saverhost

#endif
