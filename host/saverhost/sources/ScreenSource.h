// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_SCREEN_SOURCE_H
#define SAVERHOST_SCREEN_SOURCE_H

#include "core/RunScreen.h"
#include "core/Size.h"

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
	// The X window the picture is shown in (0: the screen), whose own
	// colour space a test card or picture is made in when none is given.
	std::optional<unsigned long> shownIn;
};

// The main screen of a run. x11: the X display's monitor with the cursor,
// in the display's own colour space or converted into space; under Wayland,
// or when the capture fails, a warning on standard error and the test card
// instead. The test card, a picture file and a picture chosen at random from
// a folder come in space; when none is given, in the colour space of the
// window shown in where it is a 15- or 16-bit one, else rgb32. They can be
// made again for a view of another size (RunScreen::remake). A picture that cannot be
// read ends the command with a Failure, unless the choice falls back on the
// test card.
RunScreen MakeRunScreen(const ScreenChoice& choice, const ScreenShape& shape, std::optional<color_space> space);

// What lies under an existing X window (0: the root), at its size, in the
// display's own colour space or converted into space: see ReadWindowScreen
// (x11/X11Screens.h). With kept, the picture is put aside on the X server
// where it can be, and *kept set to read it again.
RunScreen MakeWindowScreen(unsigned long windowId, std::optional<color_space> space, bool uncover,
	std::unique_ptr<KeptScreen>* kept);

}  // namespace saverhost

#endif
