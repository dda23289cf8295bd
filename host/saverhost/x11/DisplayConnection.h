// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_DISPLAY_CONNECTION_H
#define SAVERHOST_DISPLAY_CONNECTION_H

#include "x11/DisplayState.h"

#include <X11/Xlib.h>

namespace saverhost {

// How long opening the display may take: a stale DISPLAY (an ssh session
// gone, a server stopped) must not hold a command.
const int kDisplayOpenSeconds = 5;

// The display the environment names, opened once, up front, and kept for
// the whole command: DISPLAY, else WAYLAND_DISPLAY. A display that cannot be
// opened within kDisplayOpenSeconds ends the command with status 2 and
// "cannot open display "NAME"". SDL is held to the same display system, so
// that it never falls back to drawing where nobody sees it. The X
// connection, or null under Wayland alone. Called before anything exists
// that a failed command would have to remove: a display that does not answer
// in time ends the process on the spot.
Display* RequireDisplay();

// From now on, this connection's server going away ends the run through its
// ordinary path instead of inside Xlib, and, with cutOnStop, a stop signal
// not obeyed in time cuts it (see StopSignals.h). SDL's own is not cut: SDL
// reads on from a connection cut under it and crashes; its own waits for the
// server (hiding and closing the window) are left out once a stop came.
// Forgotten before the connection is closed.
void WatchDisplay(Display* display, bool cutOnStop = true);

// While one lives, a watched display that goes away ends the process at once
// (by the stop signal noted, else with the line that says the display was
// lost, status 2): around calls into a library that waits for the server in
// loops of its own, which a dead connection would never let go.
class EndOnDisplayLoss {
public:
	EndOnDisplayLoss();
	~EndOnDisplayLoss();
	EndOnDisplayLoss(const EndOnDisplayLoss&) = delete;
	EndOnDisplayLoss& operator=(const EndOnDisplayLoss&) = delete;
};
void ForgetDisplay(Display* display);



}  // namespace saverhost

#endif
