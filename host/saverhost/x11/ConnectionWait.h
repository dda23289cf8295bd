// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_CONNECTION_WAIT_H
#define SAVERHOST_X11_CONNECTION_WAIT_H

#include <X11/Xlib.h>

#include <chrono>
#include <functional>

namespace saverhost {

// Waits in one poll on our connection and, where there is one, another
// program's (SDL's), until an event is there for the caller to pump or until
// the time given: true when one may be, false at that time. Our connection's
// events are read as they come and each is offered to quiet first, which
// takes those that need no pump (the presenter's completions) and says so;
// the other connection is only watched, its events left for its own pump.
// A connection that breaks wakes the wait too (the pump then meets it).
bool WaitForConnections(Display* ours, const std::function<bool(const XEvent&)>& quiet, Display* other,
	std::chrono::steady_clock::time_point until);

}  // namespace saverhost

#endif
