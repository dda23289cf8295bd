// SPDX-License-Identifier: MIT
#include "x11/Monitors.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace saverhost {

XRectangle PrimaryMonitor(Display* display)
{
	Window root = DefaultRootWindow(display);
	XRectangle whole = {0, 0, static_cast<unsigned short>(DisplayWidth(display, DefaultScreen(display))),
		static_cast<unsigned short>(DisplayHeight(display, DefaultScreen(display)))};
	int event, error;
	if (!XRRQueryExtension(display, &event, &error))
		return whole;
	int count = 0;
	XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
	if (monitors == nullptr)
		return whole;
	const XRRMonitorInfo* chosen = count > 0 ? &monitors[0] : nullptr;
	for (int i = 0; i < count; i++) {
		if (monitors[i].primary) {
			chosen = &monitors[i];
			break;
		}
	}
	XRectangle rect = whole;
	if (chosen != nullptr && chosen->width > 0 && chosen->height > 0) {
		// A monitor is inside the root; keep it there whatever the server says.
		int x = std::clamp(chosen->x, 0, whole.width - 1);
		int y = std::clamp(chosen->y, 0, whole.height - 1);
		rect = {static_cast<short>(x), static_cast<short>(y),
			static_cast<unsigned short>(std::min(chosen->width, whole.width - x)),
			static_cast<unsigned short>(std::min(chosen->height, whole.height - y))};
	}
	XRRFreeMonitors(monitors);
	return rect;
}

}  // namespace saverhost
