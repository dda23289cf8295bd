// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_LAYER_WINDOW_H
#define SAVERHOST_LAYER_WINDOW_H

#include "display/OwnWindow.h"
#include "wayland/WaylandConnection.h"

#include <memory>

namespace saverhost {

// A surface of our own over one whole output, above everything: an overlay
// of the layer shell, anchored on all four edges, over the others'
// exclusive zones, with the keyboard. Its frames are drawn straight into a
// pool of at most three wl_shm buffers at the output's pixel size, shown at
// its logical size through wp_viewporter so that at any scale one picture
// pixel is one output pixel; each buffer is drawn again only once the
// compositor let it go. Where the saver's frame lies over the view's raster
// (host/ShownFrame.h), the raster keeps its address and the free buffer's
// pages are moved under it before each frame (FrameRegion), so that the
// saver writes its frame straight into the buffer committed next: one copy
// a frame, as on X11. The saver's tick paces the drawing; at each frame
// callback the newest finished frame is committed, and while no callback
// comes (the output is off, nothing of the surface is shown) the window is
// unseen and the run waits. Opening fails (the display's) with the reason.
std::unique_ptr<OwnWindow> OpenLayerWindow(WaylandConnection& connection, const WaylandOutput& output,
	const WindowPlacement& placement);

}  // namespace saverhost

#endif
