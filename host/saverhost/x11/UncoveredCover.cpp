// SPDX-License-Identifier: MIT
#include "x11/UncoveredCover.h"

#include "signals/StopSignals.h"
#include "x11/DisplayConnection.h"
#include "x11/ErrorTrap.h"
#include "x11/Monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace saverhost {

namespace {

// The part of the screen outside the monitors, in root coordinates. The cover window and the root
// fill both take their shape from it, and both do nothing when it is empty.
RegionPointer ScreenUncovered(Display* display, const std::vector<Monitor>& monitors)
{
	const int screen = DefaultScreen(display);
	return UncoveredRegion(DisplayWidth(display, screen), DisplayHeight(display, screen), monitors);
}

class UncoveredCover : public BackendHold {
public:
	explicit UncoveredCover(const std::vector<Monitor>& monitors);
	~UncoveredCover() override;
	UncoveredCover(const UncoveredCover&) = delete;
	UncoveredCover& operator=(const UncoveredCover&) = delete;

	bool Shown() const { return fWindow != 0; }

private:
	Window fWindow = 0;
};

UncoveredCover::UncoveredCover(const std::vector<Monitor>& monitors)
{
	Display* display = RequireDisplay();
	RegionPointer uncovered = ScreenUncovered(display, monitors);
	int event = 0, error = 0;
	// Without the SHAPE extension the window could not be cut to the region and would black out
	// the monitors too.
	if (XEmptyRegion(uncovered.get()) || !XShapeQueryExtension(display, &event, &error))
		return;
	const int screen = DefaultScreen(display);
	XSetWindowAttributes attributes;
	// Keeps a window manager from framing or moving the window, which has to stay at the root's
	// origin.
	attributes.override_redirect = True;
	attributes.background_pixel = BlackPixel(display, screen);
	ErrorTrap trap(display);
	const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, DisplayWidth(display, screen),
		DisplayHeight(display, screen), 0, CopyFromParent, InputOutput, CopyFromParent,
		CWOverrideRedirect | CWBackPixel, &attributes);
	XStoreName(display, window, "saverhost: the screen no monitor shows");
	// At 0, 0 and without a border, the window shares the root's coordinates, so the region fits
	// unshifted. Shaping comes before mapping, or the monitors would be covered for a moment.
	XShapeCombineRegion(display, window, ShapeBounding, 0, 0, uncovered.get(), ShapeSet);
	XMapRaised(display, window);
	if (!trap.Caught())
		fWindow = window;
}

UncoveredCover::~UncoveredCover()
{
	// On a lost connection there is nothing to send: the server destroys a client's windows when
	// it closes.
	if (fWindow == 0 || DisplayLost())
		return;
	Display* display = RequireDisplay();
	ErrorTrap trap(display);
	XDestroyWindow(display, fWindow);
}

}  // namespace

std::unique_ptr<BackendHold> MakeUncoveredCover(const std::vector<Monitor>& monitors)
{
	auto cover = std::make_unique<UncoveredCover>(monitors);
	if (!cover->Shown())
		return nullptr;
	return cover;
}

void BlackenUncovered(const std::vector<Monitor>& monitors)
{
	Display* display = RequireDisplay();
	RegionPointer uncovered = ScreenUncovered(display, monitors);
	if (XEmptyRegion(uncovered.get()))
		return;
	const int screen = DefaultScreen(display);
	ErrorTrap trap(display);
	GC gc = XCreateGC(display, RootWindow(display, screen), 0, nullptr);
	XSetForeground(display, gc, BlackPixel(display, screen));
	// The region becomes the clip, so the screen-sized fill below leaves the monitors' pixels
	// alone.
	XSetRegion(display, gc, uncovered.get());
	XFillRectangle(display, RootWindow(display, screen), gc, 0, 0, DisplayWidth(display, screen),
		DisplayHeight(display, screen));
	XFreeGC(display, gc);
}

}  // namespace saverhost
