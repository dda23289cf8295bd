// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_MONITORS_H
#define SAVERHOST_X11_MONITORS_H

#include "display/Monitor.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace saverhost {

// The monitors of the display's default screen, numbered as `xrandr
// --listmonitors` numbers them: RandR 1.5's monitors (what every desktop
// with several displays sets up), or with an older RandR the CRTCs that show
// something; with neither, one monitor over the whole screen. Each is
// clipped to the screen, one outside it left out, and one of the same place
// and size as another before it left out too. Exactly one is primary: the one
// RandR marks, else the first.
std::vector<Monitor> ListMonitors(Display* display);

// The same from the CRTCs alone, as with a RandR older than 1.5.
std::vector<Monitor> ListCrtcMonitors(Display* display);

// The monitor the pointer is on; the primary one when it is on none.
size_t MonitorUnderPointer(Display* display, const std::vector<Monitor>& monitors);

// The primary monitor's rectangle on the root window.
XRectangle PrimaryMonitor(Display* display);

// A monitor's rectangle, as Xlib takes it.
XRectangle RectangleOf(const Monitor& monitor);

// The monitor the pointer is on (the primary one when it is on none).
Monitor MonitorAtPointer(Display* display);

struct RegionDeleter {
	void operator()(_XRegion* region) const { XDestroyRegion(region); }
};
using RegionPointer = std::unique_ptr<_XRegion, RegionDeleter>;

// The parts of a screen of this size that no monitor shows; empty when
// the monitors cover it all.
RegionPointer UncoveredRegion(int screenWidth, int screenHeight, const std::vector<Monitor>& monitors);

}  // namespace saverhost

#endif
