// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_RUN_ENDING_H
#define SAVERHOST_RUN_ENDING_H

namespace saverhost {

// What ends a run on a display, decided here for every kind of window.
// A stop signal or the display going away ends any run. Over the screen it ends like a screen
// saver: a key, a click, or the pointer moving more than a few pixels. In an
// ordinary window a key or closing the window ends it, so that the window
// can be moved and clicked. In a window that belongs to someone else (an
// xscreensaver hack) only the signals and the window's end do: the owner
// watches the input.
class RunEnding {
public:
	enum Kind { kScreenSaver, kWindow, kForeignWindow };

	// How far the pointer may wander before it counts as a move.
	static const int kPointerSlack = 8;

	explicit RunEnding(Kind kind) : fKind(kind) {}

	void Key();
	// A key let go: over the screen only (a key held as the saver starts
	// is let go over it).
	void KeyReleased();
	void Click();
	// The pointer's position on the screen; the first one is where it rests.
	void PointerAt(int x, int y);
	void WindowClosed();

	bool Ended() const;

private:
	Kind fKind;
	bool fEnded = false;
	bool fPointerKnown = false;
	int fPointerX = 0, fPointerY = 0;
};

}  // namespace saverhost

#endif
