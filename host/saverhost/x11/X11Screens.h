// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_SCREENS_H
#define SAVERHOST_X11_SCREENS_H

#include "core/RunScreen.h"
#include "core/Size.h"

#include <GraphicsDefs.h>

#include <memory>
#include <optional>

namespace saverhost {

// A run's picture from the X display, in the display's own colour space
// (described as "the display's 24-bit TrueColor screen"), or converted into
// space when one is given.

// The monitor in that part of the screen (the primary one when none is
// given), with the cursor. A Failure with the reason when it cannot be read.
RunScreen CaptureMainScreen(std::optional<color_space> space, std::optional<ScreenArea> monitor = std::nullopt);

// What lies under an existing X window (0: the root), at its size: the
// screenshot xscreensaver left on it, or the screen where it is; with
// uncover (a window given by --window-id), the screen under the window
// rather than the window's own content. With kept, the picture is put aside
// on the server where it can be, and *kept set to read it again. A Failure
// (the add-on failed) naming the window when it cannot be read.
RunScreen ReadWindowScreen(unsigned long windowId, std::optional<color_space> space, bool uncover,
	std::unique_ptr<KeptScreen>* kept = nullptr);

// The kits' colour space whose pixels an X window (0: the root) shows as
// they are, where it is one of the 15- and 16-bit ones: a test card or
// picture made in it is not converted again on every frame. None for any
// other window (32-bit ones show the kits' default as it is) and without an
// X display.
std::optional<color_space> ShownColorSpace(unsigned long windowId);

}  // namespace saverhost

#endif
