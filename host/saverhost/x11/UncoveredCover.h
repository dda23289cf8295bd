#ifndef SAVERHOST_X11_UNCOVERED_COVER_H
#define SAVERHOST_X11_UNCOVERED_COVER_H

#include "x11/Monitors.h"

#include <X11/Xlib.h>

#include <vector>

namespace saverhost {

// While it lives, a black window over the parts of the screen that no
// monitor shows, and only those, so that it is never in a monitor's
// picture; a run on every monitor leaves nothing of the screen uncovered.
// No window when the monitors cover the screen.
class UncoveredCover {
public:
	UncoveredCover(Display* display, const std::vector<Monitor>& monitors);
	~UncoveredCover();
	UncoveredCover(const UncoveredCover&) = delete;
	UncoveredCover& operator=(const UncoveredCover&) = delete;

	bool Shown() const { return fWindow != None; }

private:
	Display* fDisplay;
	Window fWindow = None;
};

// Paints the parts of the root window no monitor shows black, for runs that
// draw into the root window itself.
void BlackenUncovered(Display* display, const std::vector<Monitor>& monitors);

}  // namespace saverhost

#endif
