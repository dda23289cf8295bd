#include "x11/UncoveredCover.h"

#include <X11/extensions/shape.h>

namespace saverhost {

namespace {

RegionPointer ScreenUncovered(Display* display, const std::vector<Monitor>& monitors)
{
	const int screen = DefaultScreen(display);
	return UncoveredRegion(DisplayWidth(display, screen), DisplayHeight(display, screen), monitors);
}

}  // namespace

UncoveredCover::UncoveredCover(Display* display, const std::vector<Monitor>& monitors) : fDisplay(display)
{
	RegionPointer uncovered = ScreenUncovered(display, monitors);
	int event = 0, error = 0;
	if (XEmptyRegion(uncovered.get()) || !XShapeQueryExtension(display, &event, &error))
		return;
	const int screen = DefaultScreen(display);
	XSetWindowAttributes attributes;
	attributes.override_redirect = True;
	attributes.background_pixel = BlackPixel(display, screen);
	fWindow = XCreateWindow(display, RootWindow(display, screen), 0, 0, DisplayWidth(display, screen),
		DisplayHeight(display, screen), 0, CopyFromParent, InputOutput, CopyFromParent,
		CWOverrideRedirect | CWBackPixel, &attributes);
	XStoreName(display, fWindow, "saverhost: the screen no monitor shows");
	XShapeCombineRegion(display, fWindow, ShapeBounding, 0, 0, uncovered.get(), ShapeSet);
	XMapRaised(display, fWindow);
	XSync(display, False);
}

UncoveredCover::~UncoveredCover()
{
	if (fWindow != None) {
		XDestroyWindow(fDisplay, fWindow);
		XSync(fDisplay, False);
	}
}

void BlackenUncovered(Display* display, const std::vector<Monitor>& monitors)
{
	RegionPointer uncovered = ScreenUncovered(display, monitors);
	if (XEmptyRegion(uncovered.get()))
		return;
	const int screen = DefaultScreen(display);
	GC gc = XCreateGC(display, RootWindow(display, screen), 0, nullptr);
	XSetForeground(display, gc, BlackPixel(display, screen));
	XSetRegion(display, gc, uncovered.get());
	XFillRectangle(display, RootWindow(display, screen), gc, 0, 0, DisplayWidth(display, screen),
		DisplayHeight(display, screen));
	XFreeGC(display, gc);
	XSync(display, False);
}

}  // namespace saverhost
