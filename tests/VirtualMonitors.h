// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_VIRTUAL_MONITORS_H
#define QK_TESTS_VIRTUAL_MONITORS_H

// Monitors on a test's Xvfb, as `xrandr --setmonitor` makes them: RandR 1.5
// monitors over parts of the one screen. The server keeps a monitor only
// while the connection that made it is open, so they are made on the test's
// own connection. The first one made takes the screen's output, so that
// the server's own monitor over the whole screen goes.

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <string>
#include <vector>

namespace qktest {

struct VirtualMonitor {
	std::string name;
	int x, y, width, height;
	bool primary = false;
};

inline void SetMonitors(Display* display, const std::vector<VirtualMonitor>& monitors)
{
	const Window root = DefaultRootWindow(display);
	XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
	// Whether one made before holds the output already.
	int count = 0;
	XRRMonitorInfo* existing = XRRGetMonitors(display, root, False, &count);
	bool first = true;
	for (int i = 0; i < count; i++)
		first = first && (existing[i].automatic || existing[i].noutput == 0);
	for (const VirtualMonitor& wanted : monitors) {
		const bool takesOutput = first && resources != NULL && resources->noutput > 0;
		XRRMonitorInfo* monitor = XRRAllocateMonitor(display, takesOutput ? 1 : 0);
		monitor->name = XInternAtom(display, wanted.name.c_str(), False);
		monitor->x = wanted.x, monitor->y = wanted.y, monitor->width = wanted.width, monitor->height = wanted.height;
		monitor->mwidth = wanted.width / 4, monitor->mheight = wanted.height / 4;
		monitor->primary = wanted.primary;
		monitor->automatic = False;
		if (takesOutput)
			monitor->outputs[0] = resources->outputs[0];
		// The server refuses to replace a monitor: one of the same name goes
		// first.
		for (int i = 0; i < count; i++) {
			if (existing[i].name == monitor->name)
				XRRDeleteMonitor(display, root, monitor->name);
		}
		XRRSetMonitor(display, root, monitor);
		XRRFreeMonitors(monitor);
		first = false;
	}
	if (existing != NULL)
		XRRFreeMonitors(existing);
	if (resources != NULL)
		XRRFreeScreenResources(resources);
	XSync(display, False);
}

}  // namespace qktest

#endif
