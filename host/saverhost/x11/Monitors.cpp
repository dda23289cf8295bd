// SPDX-License-Identifier: MIT
#include "x11/Monitors.h"

#include "x11/DisplayConnection.h"
#include "x11/ErrorTrap.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace saverhost {

namespace {

// The X screen's size in pixels: Add clips monitors to it, and Finish falls back on it when no
// monitor was found.
struct Screen {
	int width, height;
};

Screen ScreenOf(Display* display)
{
	return {DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
}

// Adds a monitor clipped to the screen, unless nothing of it is on the
// screen or another already shows the same.
void Add(std::vector<Monitor>& monitors, Monitor monitor, Screen screen)
{
	// Right and bottom are exclusive edges. A monitor at x -100, 1920 wide, on a 1920 wide screen
	// gives left 0 and right 1820, so it is kept as 1820 wide at x 0.
	const int left = std::max(monitor.x, 0), top = std::max(monitor.y, 0);
	const int right = std::min(monitor.x + monitor.width, screen.width);
	const int bottom = std::min(monitor.y + monitor.height, screen.height);
	if (right <= left || bottom <= top)
		return;
	monitor.x = left, monitor.y = top, monitor.width = right - left, monitor.height = bottom - top;
	for (Monitor& other : monitors) {
		if (other.x == monitor.x && other.y == monitor.y && other.width == monitor.width
			&& other.height == monitor.height) {
			// Of two monitors that mirror each other the first one's name stays, but the primary
			// mark must survive whichever of them carried it.
			other.primary = other.primary || monitor.primary;
			return;
		}
	}
	monitors.push_back(monitor);
}

// Makes the list what callers rely on: never empty, so that it can be indexed unchecked, and with
// exactly one primary, the first monitor when none was marked.
std::vector<Monitor> Finish(std::vector<Monitor> monitors, Screen screen)
{
	if (monitors.empty())
		monitors.push_back({0, 0, screen.width, screen.height, true, "screen"});
	// Looked up before the loop below clears the marks; the iterator stays valid, as nothing is
	// added or removed in between.
	auto primary = std::find_if(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
	for (Monitor& monitor : monitors)
		monitor.primary = false;
	(primary != monitors.end() ? *primary : monitors.front()).primary = true;
	return monitors;
}

// Whether the server has RandR at this version or later: asked for 1.5, both 1.6 and 2.0 will do,
// 1.4 will not.
bool HaveRandr(Display* display, int major, int minor)
{
	int event = 0, error = 0, haveMajor = 0, haveMinor = 0;
	if (!XRRQueryExtension(display, &event, &error) || !XRRQueryVersion(display, &haveMajor, &haveMinor))
		return false;
	return haveMajor > major || (haveMajor == major && haveMinor >= minor);
}

std::string AtomName(Display* display, Atom atom)
{
	char* name = atom != None ? XGetAtomName(display, atom) : nullptr;
	std::string text = name != nullptr ? name : "";
	if (name != nullptr)
		XFree(name);
	return text;
}

}  // namespace

std::vector<Monitor> ListCrtcMonitors(Display* display)
{
	const Screen screen = ScreenOf(display);
	std::vector<Monitor> monitors;
	if (!HaveRandr(display, 1, 2))
		return Finish(monitors, screen);
	const Window root = DefaultRootWindow(display);
	// A CRTC may go while it is read (a monitor unplugged): it is left out.
	ErrorTrap trap(display);
	XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
	if (resources == nullptr)
		return Finish(monitors, screen);
	// Below RandR 1.3 there is no primary output to ask for; None then matches no output, and
	// Finish picks the first monitor.
	const RROutput primaryOutput = HaveRandr(display, 1, 3) ? XRRGetOutputPrimary(display, root) : None;
	for (int i = 0; i < resources->ncrtc; i++) {
		XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
		if (crtc == nullptr)
			continue;
		// A CRTC without a mode or an output is switched off and shows nothing.
		if (crtc->mode != None && crtc->noutput > 0) {
			bool primary = false;
			for (int o = 0; o < crtc->noutput; o++)
				primary = primary || crtc->outputs[o] == primaryOutput;
			// The number is the CRTC's place in the server's list, switched off ones included, so
			// names may skip from CRTC 0 to CRTC 2.
			Add(monitors, {crtc->x, crtc->y, int(crtc->width), int(crtc->height), primary,
				"CRTC " + std::to_string(i)}, screen);
		}
		XRRFreeCrtcInfo(crtc);
	}
	XRRFreeScreenResources(resources);
	return Finish(monitors, screen);
}

std::vector<Monitor> ListMonitors(Display* display)
{
	// Monitor objects came with RandR 1.5; older servers are read CRTC by CRTC.
	if (!HaveRandr(display, 1, 5))
		return ListCrtcMonitors(display);
	const Screen screen = ScreenOf(display);
	ErrorTrap trap(display);
	int count = 0;
	// True asks for active monitors only.
	XRRMonitorInfo* found = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
	std::vector<Monitor> monitors;
	for (int i = 0; i < count; i++) {
		Add(monitors, {found[i].x, found[i].y, found[i].width, found[i].height, found[i].primary != 0,
			AtomName(display, found[i].name)}, screen);
	}
	if (found != nullptr)
		XRRFreeMonitors(found);
	return Finish(monitors, screen);
}

// X rectangles hold 16 bit values, hence the casts; listed monitors are already clipped to the
// screen, so x and y are not negative here.
XRectangle RectangleOf(const Monitor& monitor)
{
	return {static_cast<short>(monitor.x), static_cast<short>(monitor.y), static_cast<unsigned short>(monitor.width),
		static_cast<unsigned short>(monitor.height)};
}

Monitor MonitorAtPointer(Display* display)
{
	const std::vector<Monitor> monitors = ListMonitors(display);
	return monitors[MonitorUnderPointer(display, monitors)];
}

XRectangle PrimaryMonitor(Display* display)
{
	const std::vector<Monitor> monitors = ListMonitors(display);
	return RectangleOf(monitors[PrimaryMonitorIndex(monitors)]);
}

size_t MonitorUnderPointer(Display* display, const std::vector<Monitor>& monitors)
{
	Window root = None, child = None;
	int x = 0, y = 0, windowX = 0, windowY = 0;
	unsigned int buttons = 0;
	// False when the pointer is on another X screen; that, like a pointer where no monitor shows,
	// falls through to the primary monitor.
	if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY, &buttons)) {
		for (size_t i = 0; i < monitors.size(); i++) {
			const Monitor& m = monitors[i];
			// The far edges are exclusive: with two 1920 wide monitors side by side, x 1920
			// belongs to the second alone. Where monitors overlap, the first listed wins.
			if (x >= m.x && x < m.x + m.width && y >= m.y && y < m.y + m.height)
				return i;
		}
	}
	return PrimaryMonitorIndex(monitors);
}

// Starts from the whole screen and takes each monitor away, so overlaps do no harm and full cover
// leaves an empty region. On a 3840x1200 screen with 1920x1200 at x 0 and 1920x1080 at x 1920, a
// 1920x120 strip at (1920, 1080) remains.
RegionPointer UncoveredRegion(int screenWidth, int screenHeight, const std::vector<Monitor>& monitors)
{
	RegionPointer uncovered(XCreateRegion());
	XRectangle whole = {0, 0, static_cast<unsigned short>(screenWidth), static_cast<unsigned short>(screenHeight)};
	XUnionRectWithRegion(&whole, uncovered.get(), uncovered.get());
	for (const Monitor& monitor : monitors) {
		RegionPointer shown(XCreateRegion());
		XRectangle rect = RectangleOf(monitor);
		XUnionRectWithRegion(&rect, shown.get(), shown.get());
		XSubtractRegion(uncovered.get(), shown.get(), uncovered.get());
	}
	return uncovered;
}

}  // namespace saverhost
