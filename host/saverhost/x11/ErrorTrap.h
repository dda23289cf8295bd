// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_ERROR_TRAP_H
#define SAVERHOST_X11_ERROR_TRAP_H

#include <X11/Xlib.h>

namespace saverhost {

// X errors on one connection, caught while the trap lives instead of ending
// the process: the one way saverhost handles X errors. It syncs when it is
// set, so that errors of earlier requests go where they belonged, and when it
// goes, so that its own requests' errors are its own. Traps nest: an error
// goes to the newest trap on its connection, and errors on connections no
// trap watches go to the handler that was there before (Xlib's, which ends
// the process). Once the display is lost nothing syncs: the server would
// never answer.
void WatchWindowErrors(Display* display);

class ErrorTrap {
public:
	explicit ErrorTrap(Display* display);
	~ErrorTrap();
	ErrorTrap(const ErrorTrap&) = delete;
	ErrorTrap& operator=(const ErrorTrap&) = delete;

	// Syncs with the server; whether an error arrived since the trap was set
	// (or last forgotten).
	bool Caught();
	// The same without a round trip: the errors read so far, for a trap
	// that watches requests sent without waiting (puts).
	bool CaughtSoFar() const { return fCode != 0; }
	// The first error's code, 0 for none.
	int Code() const { return fCode; }
	// Forgets what was caught: a failed request that only leaves something
	// out.
	void Forget() { fCode = 0; }

private:
	// Xlib's handler of every error while a trap or a watched connection
	// (below) lives.
	static int Handle(Display* display, XErrorEvent* event);
	friend void WatchWindowErrors(Display* display);

	Display* fDisplay;
	int fCode = 0;
};

// A connection that serves windows of our own only (SDL's): an error on it
// that no trap catches and that says a window or drawable is not there
// (BadWindow, BadDrawable) means another program destroyed our window. It is
// noted instead of ending the process; any other error goes as before.
// Forgotten before the connection is closed.
void WatchWindowErrors(Display* display);
void ForgetWindowErrors(Display* display);
// Whether such an error arrived on a watched connection.
bool WindowErrorSeen();

}  // namespace saverhost

#endif
