// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_DISPLAY_CONNECTION_H
#define SAVERHOST_DISPLAY_CONNECTION_H

#include <X11/Xlib.h>

#include <string>

namespace saverhost {

// How long opening the display may take: a stale DISPLAY (an ssh session
// gone, a server stopped) must not hold a command.
const int kDisplayOpenSeconds = 5;

// The X display DISPLAY names, opened once, up front, and kept for the
// whole command. A display that cannot be opened within kDisplayOpenSeconds
// ends the command (the display's status) with "cannot open display
// "NAME"". Called before anything exists that a failed command would have to
// remove: a display that does not answer in time ends the process on the
// spot.
Display* RequireDisplay();

// From now on a write to a connection whose server went away fails (and
// Xlib calls its error handler, which ends the run with the loss's line)
// instead of killing the process with SIGPIPE: xcb writes to its socket
// without MSG_NOSIGNAL. Called before any connection is opened.
void KeepBrokenConnectionsFromKilling();

// Ends a command whose display went away (the display's status, one line).
[[noreturn]] void FailDisplayLost();

// The line that says the display went away, for a command that ended some
// other way once it had; it is said only once.
std::string X11LossLine();

// From now on, this connection's server going away ends the run through its
// ordinary path instead of inside Xlib (inside an EndOnDisplayLoss, at once),
// and, with cutOnStop, a stop signal not obeyed in time cuts it (see
// signals/StopSignals.h). SDL's own is not cut: SDL reads on from a
// connection cut under it and crashes; its own waits for the server
// (hiding and closing the window) are left out once a stop came. Forgotten
// before the connection is closed.
void WatchDisplay(Display* display, bool cutOnStop = true);
void ForgetDisplay(Display* display);
// The same for a connection that someone else (SDL) watched with
// cutOnStop false and has closed since.
void ForgetClosedDisplay(Display* display);

// Forgets and closes a connection of our own besides the command's, and
// sets it to null.
void CloseOwnConnection(Display** display);

}  // namespace saverhost

#endif
