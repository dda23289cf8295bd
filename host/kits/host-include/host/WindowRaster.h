// SPDX-License-Identifier: MIT
#ifndef KITS_HOST_WINDOW_RASTER_H
#define KITS_HOST_WINDOW_RASTER_H

#include <Bitmap.h>
#include <Window.h>

namespace kits {

// The pixels a window's views draw into (B_RGB32, owned by the window).
BBitmap* WindowRaster(BWindow* window);

// Draws the window's whole tree into its raster: each view's view colour,
// then its Draw, then its children. Call with the window locked.
void RenderWindow(BWindow* window);

// Whether a view asked to be drawn again since the last RenderWindow.
bool WindowNeedsUpdate(const BWindow* window);

// The view that covers the window and holds its children.
BView* WindowTopView(BWindow* window);

}  // namespace kits

#endif
