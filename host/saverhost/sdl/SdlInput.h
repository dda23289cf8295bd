// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_SDL_INPUT_H
#define SAVERHOST_SDL_INPUT_H

#include "display/WindowEvent.h"

#include <SDL2/SDL.h>

namespace saverhost {

// An SDL event as a window's event; false for events that are none of those.
bool ToWindowEvent(const SDL_Event& event, WindowEvent* out);

}  // namespace saverhost

#endif
