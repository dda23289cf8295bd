// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_IMAGE_CHOICES_H
#define SAVERHOST_IMAGE_CHOICES_H

#include "sources/ScreenSource.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace saverhost {

// What xscreensaver's settings let an image hack show, as its settings
// dialog offers them: the desktop (grabDesktopImages), a random picture
// from a folder (chooseRandomImages, imageDirectory), or neither, which is
// a picture that shows nothing of the screen. Grabbing video frames is never
// done.
struct ImageChoices {
	bool grabDesktop = false;
	bool randomImages = false;
	std::string imageDirectory;  // "~" expanded; empty when none is set
};

// The values of a file in the form of ~/.xscreensaver: "name: value" lines,
// a backslash at a line's end carrying it on to the next, lines starting
// with "#" or "!" comments. The first line for a name counts.
std::map<std::string, std::string> ParsePreferences(const std::string& text);

// Each choice from the user's preferences when they name it, else from
// resource(name) (the X resource database over xscreensaver's app-defaults
// file), else xscreensaver's own default: nothing grabbed, no folder. A
// yes/no value that is neither ("True", "on", "0", ...) counts as no.
ImageChoices ResolveImageChoices(const std::map<std::string, std::string>& preferences,
	const std::function<std::optional<std::string>(const std::string& name)>& resource,
	const std::string& home);

// The user's xscreensaver preferences, from HOME/.xscreensaver; none when
// the file is missing. A file that cannot be read (not a regular file, too
// large, no access) gets a warning line on standard error and counts as
// none.
std::map<std::string, std::string> ReadUserPreferences(const std::string& home);

// The user's home folder: $HOME, else the password database's.
std::string HomeFolder();

// The choices as xscreensaver resolves them, for a hack:
// HomeFolder()/.xscreensaver, then xscreensaver's resources (on the
// command's display, over its app-defaults file), then its defaults.
ImageChoices ReadImageChoices(const ResourceLookup& resources);

// Of a hundred hacks started with both the desktop and the folder's pictures
// allowed, how many show the desktop: xscreensaver's own image loader's
// weighing, so that qk-quaver chooses as its stock image hacks do.
const unsigned kDesktopPercent = 10;

// A number from 0 to 99, drawn anew at each call.
unsigned RandomPercent();

// What a hack shows by the choices: none when it shows the desktop (the
// screen, or what lies under its window); else a picture chosen at random
// from the folder, falling back on the test card, or the test card. With
// both the desktop and the folder allowed, percent() decides: below
// kDesktopPercent the desktop, else the folder. A folder that is a feed's
// address (xscreensaver takes RSS and Atom feeds there) is not fetched: a
// warning, and the test card.
std::optional<ScreenChoice> HackScreen(const ImageChoices& choices,
	const std::function<unsigned()>& percent = RandomPercent);

}  // namespace saverhost

#endif
