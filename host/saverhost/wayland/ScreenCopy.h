// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_SCREEN_COPY_H
#define SAVERHOST_SCREEN_COPY_H

#include "core/RunScreen.h"
#include "wayland/WaylandConnection.h"

#include <GraphicsDefs.h>

#include <optional>

namespace saverhost {

// What an output shows, with the cursor drawn in, through the compositor's
// screen copies (zwlr_screencopy_manager_v1), at the output's pixel size:
// in the kits' colour space of the copy's format (XRGB8888 is rgb32,
// RGB565 rgb16), rows put right where the copy says they come bottom first;
// converted into space when one is given. A Failure (the display's) with
// the reason when the compositor offers no copies or refuses this one.
RunScreen CopyOutput(WaylandConnection& connection, const WaylandOutput& output, std::optional<color_space> space);

}  // namespace saverhost

#endif
