// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_DISPLAY_BACKEND_H
#define SAVERHOST_DISPLAY_BACKEND_H

#include "core/RunScreen.h"
#include "core/Size.h"
#include "display/DisplayPlan.h"
#include "display/DisplaySink.h"
#include "display/Monitor.h"
#include "display/OwnWindow.h"

#include <GraphicsDefs.h>
#include <Point.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace saverhost {

// What a command asks of the display, from which a back-end is chosen.
struct DisplayNeeds {
	// It draws into a window it did not make: xscreensaver's, --window-id's,
	// or the root.
	bool existingWindow = false;
	// It covers the screen, as a screen saver: a full run, not a window.
	bool fullScreen = false;
};

// Whatever a back-end keeps alive for the command while it is held (a
// library loading on a thread of its own, a black window over what no
// monitor shows).
class BackendHold {
public:
	virtual ~BackendHold() = default;
};

// xscreensaver's resources by name ("imageDirectory"), where the display
// keeps them.
using ResourceLookup = std::function<std::optional<std::string>(const std::string& name)>;

// One display system, as the commands see it: every back-end (x11/, sdl/,
// ...) fills this in, as each of SDL's video drivers fills in its device, and
// the registry (backends/) chooses one for the command. Failures are thrown
// as Failure: FailDisplay where the display is at fault.
class DisplayBackend {
public:
	virtual ~DisplayBackend() = default;

	// The display system, as messages name it: "X11", "Wayland".
	virtual const char* Name() const = 0;

	// Connects now, up front, within a bound: a display that cannot be
	// opened, or does not answer in time, ends the command (the display's
	// status). Once open, its loss is noted with NoteDisplayLost
	// (signals/StopSignals.h), wherever the back-end meets it.
	virtual void Open() = 0;

	// The line that says the display went away, for a command that ended
	// once it had; it is said only once.
	virtual std::string LossLine() = 0;

	// The monitors, numbered as the display system lists them, exactly one
	// primary; empty where the back-end cannot tell them apart. Why it cannot
	// is WhyNoMonitors().
	virtual std::vector<Monitor> Monitors() = 0;
	virtual std::string WhyNoMonitors() const { return "the display cannot tell its monitors apart"; }

	// Whether monitors come and go while a run is on (Wayland's outputs,
	// plugged in and out): a run over the screen then follows them, one run
	// a monitor, each by its name.
	virtual bool MonitorsComeAndGo() const { return false; }
	// For such a display, reads what it said meanwhile without waiting (with
	// settle, after a round trip, so that everything it said before is in):
	// whether the monitors changed since the last call.
	virtual bool MonitorsChanged(bool settle) { (void)settle; return false; }

	// Why no program may read the screen here, said before anything is
	// connected; none where the screen can be read.
	virtual std::optional<std::string> ScreenUnreadable() { return std::nullopt; }

	// The monitor in that part of the screen (the primary one when none is
	// given), with the cursor, in the display's own colour space or
	// converted into space; the display is open. A Failure with the reason
	// when the display will not hand out its pixels (the run then shows the
	// test card).
	virtual RunScreen ReadScreen(std::optional<color_space> space, std::optional<ScreenArea> monitor) = 0;

	// The resolution text is set at on this display, in dots an inch, as the
	// desktop's own text takes it (X11's Xft.dpi, 96 a unit of Wayland's
	// scale), on the monitor at that point of the screen (the one a run
	// covers, or opens its window on); 96 where it says nothing.
	virtual float TextDpi(ScreenPoint) { return 96; }

	// The desktop's image settings: xscreensaver's resources, where the
	// display keeps them (X11's resource database); empty elsewhere.
	virtual ResourceLookup ImageResources() { return {}; }

	// Prepares for a window of our own while the screen is read (loads its
	// library on a thread of its own); null when there is nothing to do.
	virtual std::unique_ptr<BackendHold> PrepareWindows() { return nullptr; }

	// A window of our own, full screen over a monitor or ordinary (a run in
	// a window, the preview, the panel), opened hidden.
	virtual std::unique_ptr<OwnWindow> OpenWindow(const WindowPlacement& placement) = 0;

	// Whether it can draw into windows it did not make (xscreensaver's, the
	// root); the four calls below are for those that can.
	virtual bool DrawsIntoExistingWindows() const { return false; }

	// The sink of a run into such a window (0: the root), or into a monitor's
	// part of the root.
	virtual std::unique_ptr<DisplaySink> ExistingWindowSink(unsigned long window, std::optional<ScreenArea> area);

	// What lies under such a window, at its size, in the display's own colour
	// space or converted into space; with uncover the screen under the window
	// rather than its content. With kept, the picture is put aside where it
	// can be, and *kept set to read it again.
	virtual RunScreen ReadWindowScreen(unsigned long window, std::optional<color_space> space, bool uncover,
		std::unique_ptr<KeptScreen>* kept);

	// The kits' colour space whose pixels a window (0: the whole screen)
	// shows as they are, where it is a 15- or 16-bit one: a test card or
	// picture made in it is not converted again on every frame.
	virtual std::optional<color_space> ShownColorSpace(unsigned long window);

	// While the hold lives, what of the screen no monitor shows is black:
	// painted on the root itself (root), or covered by a window of ours that
	// is in no monitor's picture. Null when nothing needs covering.
	virtual std::unique_ptr<BackendHold> CoverUncovered(const std::vector<Monitor>& monitors, bool root);
};

// A back-end as the registry lists it.
struct BackendEntry {
	const char* name;  // as SAVERHOST_BACKEND names it: "wayland", "x11", "sdl"
	// Whether it can serve what the command needs, from the environment and
	// the command line alone (DISPLAY, WAYLAND_DISPLAY, ...): the registry
	// asks before anything is connected.
	bool (*serves)(const DisplayNeeds& needs);
	std::unique_ptr<DisplayBackend> (*make)();
};

// The sink for a command's frames on the display it planned: the existing
// window (0: the root), or a window of our own showing pictures of
// screenSize, full screen over the monitor that holds origin (where the
// picture was read). memory, the memory the picture lies in, goes to a
// full-screen window only.
std::unique_ptr<DisplaySink> MakeDisplaySink(DisplayBackend& backend, const DisplayTarget& target, Size screenSize,
	BPoint origin = BPoint(0, 0), std::shared_ptr<PictureMemory> memory = nullptr);

// The back-ends, each defined in its own folder.
extern const BackendEntry kWaylandBackend;  // wayland/
extern const BackendEntry kX11Backend;      // x11/
extern const BackendEntry kSdlBackend;      // sdl/

}  // namespace saverhost

#endif
