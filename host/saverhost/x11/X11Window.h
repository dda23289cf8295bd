// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_WINDOW_H
#define SAVERHOST_X11_WINDOW_H

#include "display/OwnWindow.h"

#include <memory>

namespace saverhost {

// A window of our own on X11: opened by SDL, which hands its input on,
// shown through X11Presenter on a connection of our own (or, with
// SAVERHOST_PRESENT=texture, through an SDL texture). Opened hidden; a
// Failure (the display's) when it cannot be drawn on.
std::unique_ptr<OwnWindow> OpenX11Window(const WindowPlacement& placement);

}  // namespace saverhost

#endif
