// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_RUN_SCREEN_H
#define SAVERHOST_RUN_SCREEN_H

#include "core/PictureMemory.h"
#include "core/Size.h"

#include <Bitmap.h>
#include <Point.h>
#include <host/MainScreen.h>

#include <functional>
#include <memory>
#include <string>

namespace saverhost {

// The main screen of a run, wherever it came from, and what it is for
// messages.
struct RunScreen {
	std::unique_ptr<BBitmap> pixels;
	std::unique_ptr<kits::Cursor> cursor;  // drawn into ReadBitmap's copy when asked
	std::string description;               // "a screen in rgb32", "the display's 30-bit TrueColor screen"
	BPoint origin = BPoint(0, 0);          // where on the display it was read
	// The memory pixels lie in, when a display back-end can show from it;
	// else null.
	std::shared_ptr<PictureMemory> memory;
	// For a picture that is made for the view it fills (a picture file
	// scaled to fit, the test card, what lies under a preview pane): the same
	// picture made again for a view of another size, in pixels' colour space.
	// Empty for a screen, which is cut to a view of another size.
	std::function<std::unique_ptr<BBitmap>(Size)> remake;
};

// A run's picture put aside (on the X server), to be read again when an
// existing window changes its size, without this process keeping a copy
// meanwhile.
class KeptScreen {
public:
	virtual ~KeptScreen() = default;
	// The picture as it was first read; ends the command when it cannot be.
	virtual RunScreen Read() const = 0;
};

}  // namespace saverhost

#endif
