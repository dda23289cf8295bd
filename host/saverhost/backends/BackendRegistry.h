// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_BACKEND_REGISTRY_H
#define SAVERHOST_BACKEND_REGISTRY_H

#include "display/DisplayBackend.h"

#include <string>

namespace saverhost {

// The one place a display back-end is chosen, for the whole command. In this
// order: the one SAVERHOST_BACKEND names (wayland, x11, sdl), which must
// serve what the command needs (else the command ends, the display's
// status); else the first of the list that serves it: Wayland
// (WAYLAND_DISPLAY, a compositor with the layer shell; not for windows
// someone else made), X11 (DISPLAY), then SDL alone (WAYLAND_DISPLAY). Null when none can: no display, the command writes a
// file.
DisplayBackend* ChooseBackend(const DisplayNeeds& needs);

// Whether some back-end could serve a command that needs nothing special:
// whether there is a display at all.
bool DisplayThere();

// The back-end chosen, or null when none was.
DisplayBackend* ChosenBackend();

// The line that says the display went away, for main.
std::string DisplayLossLine();

// xscreensaver's resources, for a hack: the chosen back-end's, or without a
// display its app-defaults file alone.
ResourceLookup ImageResources();

}  // namespace saverhost

#endif
