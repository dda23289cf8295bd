// SPDX-License-Identifier: MIT
#include "wayland/SeatInput.h"

#include <unistd.h>

namespace saverhost {

namespace {

// Turns the seat's pointer, keyboard and touch events into a queue of window events. The
// constructor hooks the connection's capability callback, and Capabilities makes or destroys a
// device object as its bit comes or goes, giving each listener table this SeatInput as its data.
// While the connection dispatches, the listeners call Entered, Moved or Add, which append to
// fEvents; Take hands the queue over and leaves it empty. Nothing new shows up in Take unless the
// connection was dispatched in between.
SeatInput* Of(void* data)
{
	return static_cast<SeatInput*>(data);
}

// The slots go by position, in the protocol's order: enter, leave, motion, button, axis, frame,
// axis source, stop and discrete, then the later ones where the header has them. Events of no
// interest get an empty function, since libwayland aborts on a null slot.
const wl_pointer_listener kPointerListener = {
	[](void* data, wl_pointer*, uint32_t serial, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
		Of(data)->Entered(serial, x, y);
	},
	[](void*, wl_pointer*, uint32_t, wl_surface*) {},
	[](void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) { Of(data)->Moved(x, y); },
	[](void* data, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state) {
		Of(data)->Add(state == WL_POINTER_BUTTON_STATE_PRESSED ? WindowEvent::kMouseDown : WindowEvent::kMouseUp);
	},
	// A scroll, as a press.
	[](void* data, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) { Of(data)->Add(WindowEvent::kMouseDown); },
	[](void*, wl_pointer*) {},
	[](void*, wl_pointer*, uint32_t) {},
	[](void*, wl_pointer*, uint32_t, uint32_t) {},
	[](void* data, wl_pointer*, uint32_t, int32_t) { Of(data)->Add(WindowEvent::kMouseDown); },
#ifdef WL_POINTER_AXIS_VALUE120_SINCE_VERSION
	[](void* data, wl_pointer*, uint32_t, int32_t) { Of(data)->Add(WindowEvent::kMouseDown); },
#endif
#ifdef WL_POINTER_AXIS_RELATIVE_DIRECTION_SINCE_VERSION
	[](void*, wl_pointer*, uint32_t, uint32_t) {},
#endif
};

const wl_keyboard_listener kKeyboardListener = {
	// The keymap is not needed: any key ends the run.
	[](void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); },
	// Keys held as the surface got the keyboard are not new input.
	[](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {},
	[](void*, wl_keyboard*, uint32_t, wl_surface*) {},
	[](void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t state) {
		Of(data)->Add(state == WL_KEYBOARD_KEY_STATE_PRESSED ? WindowEvent::kKeyDown : WindowEvent::kKeyUp);
	},
	[](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {},
	[](void*, wl_keyboard*, int32_t, int32_t) {},
};

// Only a finger coming down counts; lifting, moving and the rest add nothing.
const wl_touch_listener kTouchListener = {
	[](void* data, wl_touch*, uint32_t, uint32_t, wl_surface*, int32_t, wl_fixed_t, wl_fixed_t) {
		Of(data)->Add(WindowEvent::kMouseDown);
	},
	[](void*, wl_touch*, uint32_t, uint32_t, int32_t) {},
	[](void*, wl_touch*, uint32_t, int32_t, wl_fixed_t, wl_fixed_t) {},
	[](void*, wl_touch*) {},
	[](void*, wl_touch*) {},
	[](void*, wl_touch*, int32_t, wl_fixed_t, wl_fixed_t) {},
	[](void*, wl_touch*, int32_t, wl_fixed_t) {},
};

}  // namespace

SeatInput::SeatInput(WaylandConnection& connection) : fConnection(connection)
{
	connection.onSeatCapabilities = [this](wl_seat* seat, uint32_t capabilities) { Capabilities(seat, capabilities); };
	// The seat may have told its capabilities while the connection was being made, before the
	// callback was set, so the stored set is played back here.
	if (connection.Seat() != nullptr)
		Capabilities(connection.Seat(), connection.SeatCapabilities());
}

SeatInput::~SeatInput()
{
	// The callback holds this object's address, so it must go before the object does.
	fConnection.onSeatCapabilities = nullptr;
	if (fPointer != nullptr)
		wl_pointer_destroy(fPointer);
	if (fKeyboard != nullptr)
		wl_keyboard_destroy(fKeyboard);
	if (fTouch != nullptr)
		wl_touch_destroy(fTouch);
}

void SeatInput::Capabilities(wl_seat* seat, uint32_t capabilities)
{
	// A device that went (a virtual pointer's client ended) leaves its
	// object inert: a new one comes with the capability again.
	if ((capabilities & WL_SEAT_CAPABILITY_POINTER) == 0 && fPointer != nullptr) {
		wl_pointer_destroy(fPointer);
		fPointer = nullptr;
		// A pointer made later must enter the surface before its motion counts.
		fEntered = false;
	}
	if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) == 0 && fKeyboard != nullptr) {
		wl_keyboard_destroy(fKeyboard);
		fKeyboard = nullptr;
	}
	if ((capabilities & WL_SEAT_CAPABILITY_TOUCH) == 0 && fTouch != nullptr) {
		wl_touch_destroy(fTouch);
		fTouch = nullptr;
	}
	// The null checks make a repeated set harmless: pointer (1), then pointer and keyboard (3),
	// makes only the keyboard the second time.
	if ((capabilities & WL_SEAT_CAPABILITY_POINTER) != 0 && fPointer == nullptr) {
		fPointer = wl_seat_get_pointer(seat);
		wl_pointer_add_listener(fPointer, &kPointerListener, this);
	}
	if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && fKeyboard == nullptr) {
		fKeyboard = wl_seat_get_keyboard(seat);
		wl_keyboard_add_listener(fKeyboard, &kKeyboardListener, this);
	}
	if ((capabilities & WL_SEAT_CAPABILITY_TOUCH) != 0 && fTouch == nullptr) {
		fTouch = wl_seat_get_touch(seat);
		wl_touch_add_listener(fTouch, &kTouchListener, this);
	}
}

void SeatInput::Entered(uint32_t serial, wl_fixed_t x, wl_fixed_t y)
{
	// No cursor over the saver.
	wl_pointer_set_cursor(fPointer, serial, nullptr, 0, 0);
	// Set before the call below, as Moved drops whatever comes while this is false.
	fEntered = true;
	Moved(x, y);
}

void SeatInput::Moved(wl_fixed_t x, wl_fixed_t y)
{
	if (!fEntered)
		return;
	WindowEvent event{};
	event.kind = WindowEvent::kMouseMoved;
	// Wayland's fixed-point numbers carry 8 fraction bits, so 2688 is 10.5 and becomes 10.
	event.x = event.screenX = wl_fixed_to_int(x);
	event.y = event.screenY = wl_fixed_to_int(y);
	fEvents.push_back(event);
}

void SeatInput::Add(WindowEvent::Kind kind)
{
	WindowEvent event{};
	event.kind = kind;
	fEvents.push_back(event);
}

std::vector<WindowEvent> SeatInput::Take()
{
	std::vector<WindowEvent> taken;
	taken.swap(fEvents);
	return taken;
}

}  // namespace saverhost
