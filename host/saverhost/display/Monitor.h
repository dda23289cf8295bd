// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_MONITOR_H
#define SAVERHOST_MONITOR_H

#include "core/Size.h"

#include <cstddef>
#include <string>
#include <vector>

namespace saverhost {

// A monitor: the part of the screen one display shows (on X11 a RandR
// monitor, on Wayland an output), in the screen's pixels.
struct Monitor {
	int x = 0, y = 0, width = 0, height = 0;
	bool primary = false;
	std::string name;  // "HDMI-A-1", as the display system names it
};

// The primary monitor's number: the one marked, else the first.
inline size_t PrimaryMonitorIndex(const std::vector<Monitor>& monitors)
{
	for (size_t i = 0; i < monitors.size(); i++) {
		if (monitors[i].primary)
			return i;
	}
	return 0;
}

// A monitor's part of the screen.
inline ScreenArea AreaOf(const Monitor& monitor)
{
	return {monitor.x, monitor.y, monitor.width, monitor.height};
}

}  // namespace saverhost

#endif
