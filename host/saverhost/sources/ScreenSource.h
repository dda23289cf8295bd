// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_SCREEN_SOURCE_H
#define SAVERHOST_SCREEN_SOURCE_H

#include "core/RunScreen.h"
#include "core/Size.h"
#include "display/DisplayBackend.h"

#include <GraphicsDefs.h>

#include <memory>
#include <optional>
#include <string>

namespace saverhost {

// Where a run's picture comes from: --screen x11, testcard, FILE or DIR.
struct ScreenChoice {
	enum Kind { kX11, kTestCard, kFile, kFolder } kind = kTestCard;
	std::string path;  // kFile, kFolder
	// A picture that cannot be read gives the test card, with a warning,
	// rather than ending the run (a hack's folder, which the user chose in
	// xscreensaver's settings and not on this command line).
	bool orTestCard = false;
};

// How the command line writes it: x11, testcard, or the path.
std::string ScreenChoiceText(const ScreenChoice& choice);

// What a run's picture is to be made for, besides where it comes from.
struct ScreenShape {
	Size testCardSize = {1280, 720};
	// A picture file or folder: scaled to fit this size (the screen, a
	// window, --size); none: the picture's own size.
	std::optional<Size> fitInto;
	// fitInto is a bound only (a window that takes the picture's size): a
	// picture within it keeps its own size, a larger one is scaled down to
	// fit it, and no black is added around.
	bool boundOnly = false;
	// x11: the monitor to read; none: the primary one.
	std::optional<ScreenArea> monitor;
	// The display the screen is read from, and the window shown in is on;
	// null without one.
	DisplayBackend* display = nullptr;
	// x11: the screen scaled to fit fitInto with its aspect kept, on black,
	// as a picture is (a hack in a window of its own), rather than cut.
	bool fitScreen = false;
	// The X window the picture is shown in (0: the screen), whose own
	// colour space a test card or picture is made in when none is given.
	std::optional<unsigned long> shownIn;
};

// The main screen of a run. x11: the display's monitor with the cursor,
// in the display's own colour space or converted into space; without a
// display, or when the display will not hand out its pixels, a warning on
// standard error and the test card instead. The test card, a picture file and a picture chosen at random from
// a folder come in space; when none is given, in the colour space of the
// window shown in where it is a 15- or 16-bit one, else rgb32. They can be
// made again for a view of another size (RunScreen::remake). A picture that cannot be
// read ends the command with a Failure, unless the choice falls back on the
// test card.
RunScreen MakeRunScreen(const ScreenChoice& choice, const ScreenShape& shape, std::optional<color_space> space);

// What lies under an existing window (0: the root), at its size, in the
// display's own colour space or converted into space: see
// DisplayBackend::ReadWindowScreen. With kept, the picture is put aside on
// the display's server where it can be, and *kept set to read it again.
RunScreen MakeWindowScreen(DisplayBackend& display, unsigned long windowId, std::optional<color_space> space,
	bool uncover, std::unique_ptr<KeptScreen>* kept);

}  // namespace saverhost

#endif
