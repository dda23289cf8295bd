// SPDX-License-Identifier: MIT
#ifndef _APP_DEFS_H
#define _APP_DEFS_H

#include <SupportDefs.h>

// System message codes. Mouse and key messages carry, in window
// coordinates, "where" (BPoint), "buttons" (int32), "modifiers" (int32) and,
// for keys, "bytes" (string) and "key" (int32).
enum {
	B_QUIT_REQUESTED = '_QRQ',
	B_MOUSE_DOWN = '_MDN',
	B_MOUSE_UP = '_MUP',
	B_MOUSE_MOVED = '_MMV',
	B_KEY_DOWN = '_KYD',
	B_KEY_UP = '_KYU',
	B_CONTROL_INVOKED = '_CIV',
};

// transit values of BView::MouseMoved.
enum {
	B_ENTERED_VIEW = 0,
	B_INSIDE_VIEW,
	B_EXITED_VIEW,
	B_OUTSIDE_VIEW,
};

#endif
