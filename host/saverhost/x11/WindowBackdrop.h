// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_WINDOW_BACKDROP_H
#define SAVERHOST_X11_WINDOW_BACKDROP_H

#include "x11/ScreenRead.h"
#include "x11/ServerPicture.h"

#include <X11/Xlib.h>

namespace saverhost {

// What lies under an existing window, at the window's size and clipped to
// the screen: cut from the picture that xscreensaver leaves on a window (see
// ScreenshotOf) where the window is, when there is one (taken whole when it
// has the window's own size), else the screen where the window is. With
// uncover, a window other than the root is unmapped while the screen is
// read, so that the picture is what lies under it and not its own content;
// it is mapped again before this returns. With kept, the picture is put
// aside on the server first where it can be (see ServerPicture) and read
// from there. A Failure with the reason when the window is gone or cannot
// be read.
X11Picture ReadWindowBackdrop(Display* display, Window window, bool uncover = false,
	ServerPicture* kept = nullptr);

}  // namespace saverhost

#endif
