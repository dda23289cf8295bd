// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_OWN_WINDOW_H
#define SAVERHOST_OWN_WINDOW_H

#include "core/PictureMemory.h"
#include "core/Size.h"
#include "display/WindowEvent.h"

#include <Bitmap.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace saverhost {

// Where a window of our own goes and what it shows.
struct WindowPlacement {
	std::string title;
	Size size = {0, 0};            // of the pictures, and of an ordinary window
	bool fullScreen = false;
	int originX = 0, originY = 0;  // full screen: a point of the monitor to cover
	// The monitor to cover (full screen) or open on; none: the one that holds
	// the origin, or for an ordinary window the one under the pointer.
	std::optional<ScreenArea> monitor;
	// Memory the pictures may be shown from (the run's picture was read into
	// it), or null.
	std::shared_ptr<PictureMemory> memory;
};

// A window of saverhost's own, full screen or ordinary, that shows pictures
// of one size; a back-end opens it (hidden) from a WindowPlacement.
class OwnWindow {
public:
	virtual ~OwnWindow() = default;

	// Maps and raises it; full screen, the cursor is hidden over it.
	virtual void Show() = 0;
	virtual void Hide() = 0;
	virtual bool FullScreen() const = 0;

	// Shows the picture, in the middle of the window when their sizes differ;
	// false when it could not be shown.
	virtual bool Present(const BBitmap& picture) = 0;

	// A picture of the window's picture size whose pixels the display reads
	// straight (Present then copies nothing), or null. It must go before the
	// window.
	virtual std::unique_ptr<BBitmap> MakeSharedPicture(color_space space) = 0;

	// Where the display holds each frame until it lets it go (Wayland): the
	// picture, of the window's picture size in the colour space given to
	// MakeSharedPicture, that the next frame is to be drawn into and then
	// handed to Present, free of the display (waiting, bounded, for one to be
	// let go): one of the window's, or MakeSharedPicture's own with a free
	// buffer moved under it; null where the window shows one picture or
	// copies what it is given.
	virtual BBitmap* NextPicture() { return nullptr; }

	// Waits until the rows [0, endRow) of the picture shown last have been
	// read (INT32_MAX: all of it), so that they may change; for a picture of
	// NextPicture's, called before the frame first draws into it.
	virtual void AwaitPicture(int32 endRow = INT32_MAX) = 0;

	// Whether nobody can see the window now (its monitor is off, it is
	// covered whole): then no frame is drawn until someone can, and the run
	// goes on from the same frame.
	virtual bool Unseen() { return false; }

	// Where the pointer is on the screen; none when the display does not say
	// (then the first move it reports is where the pointer rests).
	virtual std::optional<ScreenPoint> PointerOnScreen() = 0;

	// Hands every waiting event to handle; waits up to timeoutMs for the
	// first one when there is none yet.
	virtual void PollEvents(const std::function<void(const WindowEvent&)>& handle, int timeoutMs = 0) = 0;

	// Waits until an event may be waiting (true: PollEvents hands it on) or
	// until the time given (false), between the frames. A back-end that can
	// wait on its connections does so in one wait; this one looks every 5 ms.
	virtual bool WaitForEvent(std::chrono::steady_clock::time_point until)
	{
		std::this_thread::sleep_until(std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)));
		return true;
	}
};

}  // namespace saverhost

#endif
