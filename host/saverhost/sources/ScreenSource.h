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

// Where a run's picture comes from: --screen x11, testcard or FILE.
struct ScreenChoice {
	enum Kind { kX11, kTestCard, kFile } kind = kTestCard;
	std::string path;  // kFile
};

// How the command line writes it: x11, testcard, or the file's path.
std::string ScreenChoiceText(const ScreenChoice& choice);

// The main screen of a run. x11: the X display's primary monitor with the
// cursor, in the display's own colour space or converted into space; under
// Wayland, or when the capture fails, a warning on standard error and the
// test card instead. The test card (of testCardSize) and files come in
// space, rgb32 when none is given. A file that cannot be read ends the
// command with a Failure.
RunScreen MakeRunScreen(const ScreenChoice& choice, Size testCardSize, std::optional<color_space> space);

// What lies under an existing X window (0: the root), at its size, in the
// display's own colour space or converted into space: see ReadWindowScreen
// (x11/X11Screens.h). With kept, the picture is put aside on the X server
// where it can be, and *kept set to read it again.
RunScreen MakeWindowScreen(unsigned long windowId, std::optional<color_space> space, bool uncover,
	std::unique_ptr<KeptScreen>* kept);

}  // namespace saverhost

#endif
