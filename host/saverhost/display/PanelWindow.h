// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_PANEL_WINDOW_H
#define SAVERHOST_PANEL_WINDOW_H

#include "panel/ConfigPanel.h"
#include "display/OwnWindow.h"

namespace saverhost {

// The panel in a window of our own (of the panel's size) until the window
// is closed: mouse and keys reach the panel's views as the kits' messages,
// through the panel's window, whose thread delivers them and whatever the
// controls send; the picture follows. True when the window was closed,
// false when a stop signal (or the display going away) ended it.
bool ShowPanel(ConfigPanel& panel, OwnWindow& shown);

}  // namespace saverhost

#endif
