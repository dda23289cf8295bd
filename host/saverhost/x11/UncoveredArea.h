// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_UNCOVERED_AREA_H
#define SAVERHOST_UNCOVERED_AREA_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>

namespace saverhost {

// What a window shows of the screen, watched while the window steps aside
// (is unmapped) so that the picture under it can be read: made while the
// window is still mapped, it notes the part of the window nothing else
// covers, and then sees the drawing the screen gets there (the X DAMAGE
// extension on the root, which children's drawing reaches too).
class UncoveredArea {
public:
	UncoveredArea(Display* display, Window window, const XRectangle& onScreen);
	~UncoveredArea();
	UncoveredArea(const UncoveredArea&) = delete;
	UncoveredArea& operator=(const UncoveredArea&) = delete;

	// Once the window is unmapped: returns when all of the area has been
	// drawn again (the server paints backgrounds itself, clients paint the
	// windows that have none) and nothing has been drawn there for a short
	// while, so that a client repainting in several steps is waited for; and
	// after the limit at the latest. Without DAMAGE it waits the limit.
	void WaitForRepaint(std::chrono::milliseconds limit);

private:
	void DropReports();

	Display* fDisplay;
	Region fVisible;
	unsigned long fDamage = 0;
	int fEventBase = 0;
};

}  // namespace saverhost

#endif
