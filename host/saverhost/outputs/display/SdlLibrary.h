#ifndef SAVERHOST_SDL_LIBRARY_H
#define SAVERHOST_SDL_LIBRARY_H

namespace saverhost {

// SDL and the libraries it brings (audio, Wayland, D-Bus, ...) are loaded
// when a window of our own first needs them, not at every start: runs into
// the root window, an existing window or a file never use SDL. The SDL
// functions saverhost calls are forwarders into the library loaded here.

// Loads SDL once, from any thread; a Failure (status 2, "cannot load SDL
// (why)") when it cannot be loaded, then and on every later call.
void RequireSdl();

}  // namespace saverhost

#endif
