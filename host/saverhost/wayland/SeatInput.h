// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_SEAT_INPUT_H
#define SAVERHOST_SEAT_INPUT_H

#include "display/WindowEvent.h"
#include "wayland/WaylandConnection.h"

#include <vector>

namespace saverhost {

// The seat's input over our surface, as window events: a key pressed or
// let go, a button, a scroll or a touch as a press, and the pointer where
// it entered (no program on Wayland learns where it is before that: there
// it rests) and where it moves to, in the surface's coordinates. The
// pointer is hidden over the surface.
class SeatInput {
public:
	explicit SeatInput(WaylandConnection& connection);
	~SeatInput();
	SeatInput(const SeatInput&) = delete;
	SeatInput& operator=(const SeatInput&) = delete;

	// What came since the last call.
	std::vector<WindowEvent> Take();

	// From the listeners.
	void Capabilities(wl_seat* seat, uint32_t capabilities);
	void Entered(uint32_t serial, wl_fixed_t x, wl_fixed_t y);
	void Moved(wl_fixed_t x, wl_fixed_t y);
	void Add(WindowEvent::Kind kind);

private:
	WaylandConnection& fConnection;
	wl_pointer* fPointer = nullptr;
	wl_keyboard* fKeyboard = nullptr;
	wl_touch* fTouch = nullptr;
	bool fEntered = false;
	std::vector<WindowEvent> fEvents;
};

}  // namespace saverhost

#endif
