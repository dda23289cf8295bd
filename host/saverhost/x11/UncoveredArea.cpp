// SPDX-License-Identifier: MIT
#include "x11/UncoveredArea.h"

#include "signals/StopSignals.h"
#include "x11/ErrorTrap.h"

#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <thread>
#include <vector>

#include <poll.h>

namespace saverhost {

namespace {

// How long the area must have gone without drawing, once all of it has been
// drawn, before it counts as repainted: a client answers an exposure with
// its drawing within a few milliseconds, and every drawing starts the wait
// again.
const auto kQuiet = std::chrono::milliseconds(20);

// The region with one rectangle taken out of it (XSubtractRegion) or with
// only what lies inside the rectangle kept (XIntersectRegion).
void Combine(Region region, const XRectangle& rectangle, int (*operation)(Region, Region, Region))
{
	Region part = XCreateRegion();
	XRectangle copy = rectangle;
	XUnionRectWithRegion(&copy, part, part);
	operation(region, part, region);
	XDestroyRegion(part);
}

void Subtract(Region region, const XRectangle& rectangle)
{
	Combine(region, rectangle, XSubtractRegion);
}

void Clip(Region region, const XRectangle& rectangle)
{
	Combine(region, rectangle, XIntersectRegion);
}

XRectangle Rect(int x, int y, int width, int height)
{
	return {static_cast<short>(std::clamp(x, -32768, 32767)), static_cast<short>(std::clamp(y, -32768, 32767)),
		static_cast<unsigned short>(std::clamp(width, 0, 65535)),
		static_cast<unsigned short>(std::clamp(height, 0, 65535))};
}

// Takes from the region what the window's ancestors clip away and what the
// mapped windows stacked above it, or above any of its ancestors, cover.
// Windows may come and go while they are looked at: such an error (caught
// by trap) only leaves that window out.
void RemoveCovered(Display* display, Window window, Region region, ErrorTrap& trap)
{
	Window node = window;
	for (int level = 0; level < 64; level++) {
		Window root = None, parent = None;
		Window* children = nullptr;
		unsigned int count = 0;
		if (!XQueryTree(display, node, &root, &parent, &children, &count) || trap.CaughtSoFar())
			return;
		if (children != nullptr)
			XFree(children);
		if (parent == None)
			return;
		Window grandparent = None;
		children = nullptr;
		if (!XQueryTree(display, parent, &root, &grandparent, &children, &count) || trap.CaughtSoFar())
			return;
		std::vector<Window> siblings(children, children + count);
		if (children != nullptr)
			XFree(children);
		int parentX = 0, parentY = 0;
		Window child;
		XWindowAttributes outer;
		if (!XTranslateCoordinates(display, parent, root, 0, 0, &parentX, &parentY, &child)
			|| !XGetWindowAttributes(display, parent, &outer) || trap.CaughtSoFar())
			return;
		Clip(region, Rect(parentX, parentY, outer.width, outer.height));
		// Children come bottom first.
		auto self = std::find(siblings.begin(), siblings.end(), node);
		for (auto above = self == siblings.end() ? self : self + 1; above != siblings.end(); ++above) {
			XWindowAttributes attributes;
			if (!XGetWindowAttributes(display, *above, &attributes) || trap.CaughtSoFar()) {
				trap.Forget();
				continue;
			}
			if (attributes.map_state != IsViewable || attributes.c_class == InputOnly)
				continue;
			const int border = attributes.border_width;
			Subtract(region, Rect(parentX + attributes.x, parentY + attributes.y,
				attributes.width + 2 * border, attributes.height + 2 * border));
		}
		if (parent == root)
			return;
		node = parent;
	}
}

struct OurDamage {
	int type;
	Damage damage;
};

Bool IsOurDamage(Display*, XEvent* event, XPointer match)
{
	const auto* ours = reinterpret_cast<const OurDamage*>(match);
	return event->type == ours->type
		&& reinterpret_cast<const XDamageNotifyEvent*>(event)->damage == ours->damage;
}

}  // namespace

UncoveredArea::UncoveredArea(Display* display, Window window, const XRectangle& onScreen)
	: fDisplay(display), fVisible(XCreateRegion())
{
	XRectangle area = onScreen;
	XUnionRectWithRegion(&area, fVisible, fVisible);
	int error = 0, major = 0, minor = 0;
	if (!XDamageQueryExtension(display, &fEventBase, &error)
		|| !XDamageQueryVersion(display, &major, &minor))
		return;
	ErrorTrap trap(display);
	const int screen = DefaultScreen(display);
	Clip(fVisible, Rect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)));
	RemoveCovered(display, window, fVisible, trap);
	trap.Forget();
	// Every drawing on the screen, as it happens.
	fDamage = XDamageCreate(display, RootWindow(display, screen), XDamageReportRawRectangles);
	if (trap.Caught()) {
		fDamage = 0;
		return;
	}
	// A new watch first reports all that the root shows: drawn, but not
	// after the window stepped aside.
	DropReports();
}

UncoveredArea::~UncoveredArea()
{
	if (fDamage != 0 && !DisplayLost()) {
		ErrorTrap trap(fDisplay);
		XDamageDestroy(fDisplay, fDamage);
		trap.Caught();
		// What it reported last is of no use to anyone else.
		DropReports();
	}
	XDestroyRegion(fVisible);
}

void UncoveredArea::DropReports()
{
	OurDamage ours = {fEventBase + XDamageNotify, fDamage};
	XEvent event;
	while (XCheckIfEvent(fDisplay, &event, IsOurDamage, reinterpret_cast<XPointer>(&ours))) {
	}
}

void UncoveredArea::WaitForRepaint(std::chrono::milliseconds limit)
{
	using Clock = std::chrono::steady_clock;
	const Clock::time_point deadline = Clock::now() + limit;
	if (fDamage == 0) {
		std::this_thread::sleep_for(limit);
		return;
	}
	if (XEmptyRegion(fVisible))
		return;
	Region drawn = XCreateRegion();
	Region left = XCreateRegion();
	Clock::time_point lastDrawn = Clock::now();
	OurDamage ours = {fEventBase + XDamageNotify, fDamage};
	bool covered = false;
	while (!DisplayLost()) {
		XEvent event;
		while (XCheckIfEvent(fDisplay, &event, IsOurDamage, reinterpret_cast<XPointer>(&ours))) {
			XRectangle area = reinterpret_cast<const XDamageNotifyEvent*>(&event)->area;
			if (XRectInRegion(fVisible, area.x, area.y, area.width, area.height) == RectangleOut)
				continue;
			XUnionRectWithRegion(&area, drawn, drawn);
			lastDrawn = Clock::now();
		}
		if (!covered) {
			XSubtractRegion(fVisible, drawn, left);
			covered = XEmptyRegion(left);
		}
		const Clock::time_point now = Clock::now();
		const Clock::time_point until = covered ? std::min(deadline, lastDrawn + kQuiet) : deadline;
		if (now >= until)
			break;
		const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
		pollfd connection = {ConnectionNumber(fDisplay), POLLIN, 0};
		if (poll(&connection, 1, static_cast<int>(wait.count())) > 0)
			XEventsQueued(fDisplay, QueuedAfterReading);
	}
	XDestroyRegion(left);
	XDestroyRegion(drawn);
}

}  // namespace saverhost
