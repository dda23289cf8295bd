// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_WINDOW_EVENT_H
#define SAVERHOST_WINDOW_EVENT_H

namespace saverhost {

// What happened to a window of our own, whatever shows it.
struct WindowEvent {
	enum Kind {
		kClosed,      // the user closed it
		kExposed,     // its content must be shown again
		kKeyDown,
		kKeyUp,       // where the system tells it (Wayland's surfaces over the screen)
		kMouseDown,   // a button, or where it means the same (a scroll, a touch)
		kMouseUp,
		kMouseMoved,
	} kind;
	int x = 0, y = 0;              // the pointer in the window (mouse events)
	int screenX = 0, screenY = 0;  // the pointer on the screen (kMouseMoved)
	bool primary = false;          // the primary button: pressed or let go, or held while moving
	int clicks = 0;                // kMouseDown: 2 for a double click
	char keyByte = 0;              // kKeyDown: the kits' byte for the key, 0 for a key that has none
	bool shift = false;            // kKeyDown: with Shift held
};

}  // namespace saverhost

#endif
