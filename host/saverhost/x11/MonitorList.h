// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_MONITOR_LIST_H
#define SAVERHOST_X11_MONITOR_LIST_H

#include "core/Size.h"

#include <cstddef>
#include <string>
#include <vector>

namespace saverhost {

// A monitor: the part of the X screen one display shows.
struct Monitor {
	int x = 0, y = 0, width = 0, height = 0;
	bool primary = false;
	std::string name;
};

// The monitors of the command's display (see ListMonitors in
// x11/Monitors.h), without Xlib.
std::vector<Monitor> ListDisplayMonitors();

// The primary monitor's number.
size_t PrimaryMonitorIndex(const std::vector<Monitor>& monitors);

// A monitor's part of the screen.
ScreenArea AreaOf(const Monitor& monitor);

// While it lives, a black window over the parts of the command's screen that
// no monitor shows, and only those, so that it is never in a monitor's
// picture: a run on every monitor leaves nothing of the screen uncovered. No
// window when the monitors cover the screen.
class UncoveredCover {
public:
	explicit UncoveredCover(const std::vector<Monitor>& monitors);
	~UncoveredCover();
	UncoveredCover(const UncoveredCover&) = delete;
	UncoveredCover& operator=(const UncoveredCover&) = delete;

	bool Shown() const { return fWindow != 0; }

private:
	unsigned long fWindow = 0;
};

// Paints the parts of the root window no monitor shows black, for runs that
// draw into the root window itself.
void BlackenUncovered(const std::vector<Monitor>& monitors);

}  // namespace saverhost

#endif
