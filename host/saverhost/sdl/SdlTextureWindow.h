// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_SDL_TEXTURE_WINDOW_H
#define SAVERHOST_SDL_TEXTURE_WINDOW_H

#include "display/OwnWindow.h"

#include <memory>
#include <string>

namespace saverhost {

// A window of our own through SDL alone, on SDL's video driver of that name
// ("wayland"), its pictures through a texture in the bitmap's own format by
// SDL's software renderer; scale: the output's pixels a unit of the
// display (Wayland's scale), the window then as many of them as the
// picture has. A Failure (the display's) when it cannot be opened.
std::unique_ptr<OwnWindow> OpenSdlTextureWindow(const WindowPlacement& placement, const std::string& driver,
	double scale = 1);

}  // namespace saverhost

#endif
