// SPDX-License-Identifier: MIT
#include "core/Failure.h"

#include "x11/X11Screens.h"

#include "core/ColorSpaceNames.h"
#include "core/Environment.h"
#include "core/ScreenFit.h"
#include "signals/StopSignals.h"
#include "x11/DisplayConnection.h"
#include "x11/Monitors.h"
#include "x11/ErrorTrap.h"
#include "x11/PixelFormats.h"
#include "x11/ScreenRead.h"
#include "x11/ServerPicture.h"
#include "x11/WindowBackdrop.h"

#include <string>

namespace saverhost {

namespace {

// Gives the X display's contents to a run as a RunScreen: a monitor through CaptureMainScreen, or
// what lies under a window through ReadWindowScreen. Both get an X11Picture and pass it to
// FromDisplay, which hands its pixels on as they are or converts them when a colour space is asked
// for. A window's picture kept on the server is read again through ServerWindowScreen, which uses
// FromDisplay with the same colour space, so later reads come out in the same form as the first.
// ShownColorSpace takes no picture and only asks about a window's format.
RunScreen FromDisplay(X11Picture&& picture, std::optional<color_space> space)
{
	RunScreen screen;
	screen.cursor = std::move(picture.cursor);
	if (!space) {
		screen.pixels = std::move(picture.pixels);
		screen.memory = std::move(picture.segment);
		screen.description = "the display's " + picture.visual + " screen";
		return screen;
	}
	screen.pixels = ConvertScreen(*picture.pixels, *space, std::string("the screen in ") + ColorSpaceName(*space));
	screen.description = std::string("a screen in ") + ColorSpaceName(*space);
	return screen;
}

class ServerWindowScreen : public KeptScreen {
public:
	ServerWindowScreen(unsigned long window, std::optional<color_space> space) : fWindow(window), fSpace(space) {}

	RunScreen Read() const override
	{
		X11Picture picture;
		try {
			picture = fPicture.Read();
		} catch (const Failure& failure) {
			// Asked first, so that a server that went away is reported as a lost display and not
			// blamed on this window.
			if (DisplayLost())
				FailDisplayLost();
			FailDisplay("cannot read the screen under window " + std::to_string(fWindow) + " again: "
				+ failure.what());
		}
		return FromDisplay(std::move(picture), fSpace);
	}

	// ReadWindowScreen has this filled before it hands the object on as a KeptScreen; Read()
	// depends on it.
	ServerPicture fPicture;

private:
	unsigned long fWindow;
	std::optional<color_space> fSpace;
};

}  // namespace

RunScreen CaptureMainScreen(std::optional<color_space> space, std::optional<ScreenArea> area)
{
	Display* display = RequireDisplay();
	// An area must fit XRectangle's 16 bits: x and y from -32768 to 32767, sides up to 65535.
	const XRectangle monitor = area ? XRectangle{static_cast<short>(area->x), static_cast<short>(area->y),
		static_cast<unsigned short>(area->width), static_cast<unsigned short>(area->height)}
		: PrimaryMonitor(display);
	X11Picture picture = CaptureScreen(display, monitor);
	RunScreen screen = FromDisplay(std::move(picture), space);
	screen.origin = BPoint(monitor.x, monitor.y);
	return screen;
}

RunScreen ReadWindowScreen(unsigned long windowId, std::optional<color_space> space, bool uncover,
	std::unique_ptr<KeptScreen>* kept)
{
	Display* display = RequireDisplay();
	const Window window = windowId != 0 ? windowId : DefaultRootWindow(display);
	auto server = kept != nullptr ? std::make_unique<ServerWindowScreen>(window, space) : nullptr;
	X11Picture picture;
	try {
		picture = ReadWindowBackdrop(display, window, uncover, server ? &server->fPicture : nullptr);
	} catch (const Failure& failure) {
		FailDisplay("cannot read the screen under window " + std::to_string(window) + ": " + failure.what());
	}
	// *kept is left untouched when nothing was put aside on the server; the unused object then
	// goes at return.
	if (server && server->fPicture.Kept())
		*kept = std::move(server);
	return FromDisplay(std::move(picture), space);
}

std::optional<color_space> ShownColorSpace(unsigned long windowId)
{
	Display* display = nullptr;
	try {
		display = RequireDisplay();
	} catch (const Failure&) {
		return std::nullopt;  // said by what needs the display
	}
	XWindowAttributes attributes;
	ErrorTrap trap(display);
	const Window window = windowId != 0 ? windowId : DefaultRootWindow(display);
	// The window may not exist: the trap catches the X error, and the window counts as having no
	// such colour space.
	if (!XGetWindowAttributes(display, window, &attributes) || trap.Caught() || attributes.visual == nullptr)
		return std::nullopt;
	const ScreenFormat format = FormatOf(display, attributes);
	const Visual* visual = format.visual;
	const color_space space = ColorSpaceOfFormat(format);
	// Depth alone is not enough: a 16-bit visual whose masks or byte order differ from B_RGB16
	// still needs converting.
	if ((space != B_RGB15 && space != B_RGB16)
		|| !SameLayout(visual->red_mask, visual->green_mask, visual->blue_mask, format.bitsPerPixel,
			ImageByteOrder(display) == LSBFirst, space))
		return std::nullopt;
	return space;
}

}  // namespace saverhost
