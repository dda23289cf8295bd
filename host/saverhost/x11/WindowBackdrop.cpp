// SPDX-License-Identifier: MIT
#include "core/Failure.h"

#include "x11/WindowBackdrop.h"

#include "x11/ErrorTrap.h"
#include "x11/ScreenFormat.h"
#include "x11/Screenshot.h"
#include "x11/UncoveredArea.h"

#include <chrono>

namespace saverhost {

namespace {

// The most the windows under an unmapped one are given to paint themselves
// again.
const auto kUncoverSettle = std::chrono::milliseconds(150);

// A drawable to read from, with what reading it takes.
struct Backdrop {
	Drawable drawable;
	XRectangle area;
	ScreenFormat format;
};

// Reads an area, from the server's copy when one can be kept.
X11Picture ReadKeeping(Display* display, const Backdrop& from, ServerPicture* kept)
{
	if (kept != nullptr && kept->Keep(display, from.drawable, from.area, from.format))
		return kept->Read();
	return ReadDrawable(display, from.drawable, from.area, from.format);
}

Backdrop ScreenArea(Display* display, const XRectangle& area)
{
	return {DefaultRootWindow(display), area, DefaultScreenFormat(display)};
}

// The part of the screenshot left on the window that lies under it, when
// there is a screenshot of the window's depth.
bool ScreenshotArea(Display* display, Window window, const XWindowAttributes& attributes,
	const XRectangle& onScreen, Backdrop* backdrop)
{
	ErrorTrap trap(display);
	const Pixmap screenshot = ScreenshotOf(display, window);
	if (screenshot == None || trap.Caught())
		return false;
	Window root;
	int x, y;
	unsigned int width, height, border, depth;
	if (!XGetGeometry(display, screenshot, &root, &x, &y, &width, &height, &border, &depth) || trap.Caught()
		|| static_cast<int>(depth) != attributes.depth)
		return false;
	// A picture of the window's own size is all of it; a picture of the
	// screen (a preview pane's) is cut where the window is. One of neither
	// (the window's own from before it changed its size) is none.
	const bool ownSize = static_cast<int>(width) == attributes.width
		&& static_cast<int>(height) == attributes.height;
	const bool holdsWindow = onScreen.x >= 0 && onScreen.y >= 0
		&& onScreen.x + onScreen.width <= static_cast<int>(width) && onScreen.y + onScreen.height <= static_cast<int>(height);
	if (!ownSize && !holdsWindow)
		return false;
	const XRectangle area = ownSize ? XRectangle{0, 0, onScreen.width, onScreen.height} : onScreen;
	*backdrop = {screenshot, area, FormatOf(display, attributes)};
	return true;
}

}  // namespace

X11Picture ReadWindowBackdrop(Display* display, Window window, bool uncover, ServerPicture* kept)
{
	// The window may go at any moment: its errors are caught here.
	ErrorTrap trap(display);
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(display, window, &attributes) || trap.Caught())
		FailDisplay("the X window is gone");
	// Where the window is on the screen; what lies outside the screen stays
	// black.
	Window child;
	int rootX = 0, rootY = 0;
	XTranslateCoordinates(display, window, attributes.root, 0, 0, &rootX, &rootY, &child);
	const XRectangle onScreen = {static_cast<short>(rootX), static_cast<short>(rootY),
		static_cast<unsigned short>(attributes.width), static_cast<unsigned short>(attributes.height)};

	Backdrop screenshot;
	if (ScreenshotArea(display, window, attributes, onScreen, &screenshot))
		return ReadKeeping(display, screenshot, kept);

	// No picture left for us: what the screen shows where the window is. A
	// window we were given to draw in shows its own content there, so it
	// steps aside while the screen under it is read.
	const bool unmap = uncover && window != attributes.root && attributes.map_state == IsViewable;
	if (!unmap)
		return ReadKeeping(display, ScreenArea(display, onScreen), kept);
	// A stop signal only takes note (the run ends later, in one place), and
	// a failed read throws only once the window is back.
	UncoveredArea uncovered(display, window, onScreen);
	XUnmapWindow(display, window);
	XSync(display, False);
	uncovered.WaitForRepaint(kUncoverSettle);
	struct MapAgain {
		Display* display;
		Window window;
		~MapAgain()
		{
			XMapWindow(display, window);
			XSync(display, False);
		}
	} mapAgain{display, window};
	return ReadKeeping(display, ScreenArea(display, onScreen), kept);
}

}  // namespace saverhost
