// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_DISPLAY_STATE_H
#define SAVERHOST_X11_DISPLAY_STATE_H

#include <string>

namespace saverhost {

// The display as the rest of saverhost sees it, without Xlib: see
// RequireDisplay (x11/DisplayConnection.h) for how it is opened.

// Opens the display now, up front, as RequireDisplay does.
void OpenDisplay();

// Ends a command whose display went away (status 2, one line).
[[noreturn]] void FailDisplayLost();

// The line that says the display went away, for a command that ended some
// other way once it had; it is said only once.
std::string DisplayLossLine();

}  // namespace saverhost

#endif
