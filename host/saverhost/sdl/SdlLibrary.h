// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_SDL_LIBRARY_H
#define SAVERHOST_SDL_LIBRARY_H

#include <thread>

namespace saverhost {

// SDL and the libraries it brings (audio, Wayland, D-Bus, ...) are loaded
// when a window of our own first needs them, not at every start: runs into
// the root window, an existing window or a file never use SDL. The SDL
// functions saverhost calls are forwarders into the library loaded here.

// Loads SDL once, from any thread; a Failure (status 2, "cannot load SDL
// (why)") when it cannot be loaded, then and on every later call.
void RequireSdl();

// Loads SDL on a thread of its own for a command that is going to open a
// window, so that the loading overlaps what comes first (reading the
// screen); a failure is told by RequireSdl. Waits for it when it goes.
class SdlPreload {
public:
	SdlPreload();
	~SdlPreload();
	SdlPreload(const SdlPreload&) = delete;
	SdlPreload& operator=(const SdlPreload&) = delete;

private:
	std::thread fThread;
};

}  // namespace saverhost

#endif
