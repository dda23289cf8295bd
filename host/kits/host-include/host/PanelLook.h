// SPDX-License-Identifier: MIT
#ifndef KITS_HOST_PANEL_LOOK_H
#define KITS_HOST_PANEL_LOOK_H

#include <GraphicsDefs.h>
#include <SupportDefs.h>

namespace kits {

// The panel background of the system's look: a window's top view, and the
// view a host gives a saver's configuration, show it around what is drawn.
const rgb_color kPanelColor = {216, 216, 216, 255};

// The size of the view a host gives a saver's configuration panel.
const int32 kConfigPanelWidth = 400;
const int32 kConfigPanelHeight = 220;

}  // namespace kits

#endif
