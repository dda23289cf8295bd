// SPDX-License-Identifier: MIT
#include "commands/DisplayOptions.h"

#include "commands/CommonOptions.h"
#include "commands/OptionValues.h"
#include "core/Environment.h"
#include "core/Failure.h"
#include "core/Quoting.h"
#include "backends/BackendRegistry.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <optional>

namespace saverhost {

namespace {

// The window xscreensaver hands its hack, when it is to be used: with
// --root, or for a full run placed nowhere else.
unsigned long XScreenSaverWindow(const DisplayOptions& options, bool placed, DisplayTarget::Kind defaultKind)
{
	const std::string variable = EnvValue("XSCREENSAVER_WINDOW");
	// The test for --root is needed besides !placed because --root itself counts as a placement.
	// With --window, placed is true and root is false, so a variable inherited from xscreensaver
	// is not even parsed, and a malformed one cannot end the command.
	if (variable.empty() || !(options.root || (!placed && defaultKind == DisplayTarget::kFullScreen)))
		return 0;
	const std::optional<unsigned long> id = ParseWindowId(variable);
	// A malformed value that is to be used ends the command instead of giving 0, which PlanDisplay
	// would read as no window named.
	if (!id)
		FailBadInput("XSCREENSAVER_WINDOW=" + QuotedText(variable) + ": not an X window id");
	return *id;
}

void CheckPlacement(const DisplayOptions& options, bool haveOut)
{
	const bool existing = options.windowId.has_value() || options.root;
	if (options.window && options.fullScreen)
		FailBadInput("--window and --fullscreen: choose one");
	// The check above has already refused the pair, so at most one of window and fullScreen is set
	// here and the message names the right one. --window-id together with --root is let through;
	// PlanDisplay then takes the id.
	if ((options.window || options.fullScreen) && existing)
		FailBadInput(std::string(options.window ? "--window" : "--fullscreen") + " and "
			+ (options.windowId ? "--window-id" : "--root") + ": choose one");
	if ((options.window || options.fullScreen || existing) && haveOut)
		FailBadInput("--out writes a file; it does not go with --window, --fullscreen, --window-id or --root");
}

}  // namespace

// The callbacks write into options while the line is parsed, so it must outlive this call; the
// commands keep it in a shared_ptr that their own callback holds.
void AddDisplayOptions(CLI::App& command, DisplayOptions& options)
{
	command
		.add_option_function<std::string>(
			"--window",
			[&options](const std::string& text) {
				options.window = true;
				// A bare --window arrives as empty text: window is set, windowSize stays empty,
				// and PlanDisplay leaves the plan's size as it was.
				if (!text.empty())
					options.windowSize = ParseSize("--window", text);
			},
			"show it in an ordinary window (of the screen's size, or WxH)")
		->type_name("[=WxH]")
		->expected(0, 1);
	command.add_flag("--fullscreen", options.fullScreen, "show it over the whole screen (the default on a display)");
	AddParsedOption(command, "--window-id", options.windowId,
		[](const std::string& text) { return ParseWindowIdOption("--window-id", text); },
		"draw into this existing X window (decimal or 0x hex)")
		->type_name("ID");
	command.add_flag("--root", options.root,
		"draw into the root window, or into $XSCREENSAVER_WINDOW when set (as an xscreensaver hack)");
	AddParsedOption(command, "--display", options.display, [](const std::string& text) { return text; },
		"the X display to use, in place of $DISPLAY")
		->type_name("NAME");
	// xscreensaver's standard hack switches; nothing to do for them.
	command.add_option("--visual", "xscreensaver's hack switch, taken and ignored")
		->type_name("VISUAL")
		->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
	command.add_flag("--install")->description("xscreensaver's hack switch, taken and ignored");
	command.add_flag("--mono")->description("xscreensaver's hack switch, taken and ignored");
}

DisplayPlan PlanDisplay(const DisplayOptions& options, bool haveOut, const std::string& title,
	DisplayTarget::Kind defaultKind)
{
	// Done before a backend is chosen or opened, so that the name given here replaces an inherited
	// DISPLAY for both steps.
	if (options.display)
		setenv("DISPLAY", options.display->c_str(), 1);
	CheckPlacement(options, haveOut);
	const bool placed = options.window || options.fullScreen || options.windowId || options.root;
	DisplayPlan plan;
	plan.target.title = title;
	if (options.windowSize)
		plan.windowSize = *options.windowSize;
	// A file needs no display, so this returns before any backend is chosen or opened, and
	// XSCREENSAVER_WINDOW is not looked at.
	if (haveOut)
		return plan;

	const unsigned long id = options.windowId ? *options.windowId : XScreenSaverWindow(options, placed, defaultKind);
	// ParseWindowId refuses 0, so an id of 0 in this branch means --root without a window from the
	// variable, and the target's windowId of 0 then stands for the root window.
	if (id != 0 || options.root) {
		DisplayBackend* backend = ChooseBackend({.existingWindow = true});
		// With neither option set, the id can only have come from the variable, so the message
		// names that.
		if (backend == nullptr)
			FailBadInput(std::string(options.windowId ? "--window-id" : options.root ? "--root" : "XSCREENSAVER_WINDOW")
				+ ": no X display (DISPLAY is not set)");
		backend->Open();
		plan.show = true;
		plan.target.kind = DisplayTarget::kExistingWindow;
		plan.target.windowId = id;
		return plan;
	}
	plan.target.kind = options.window ? DisplayTarget::kWindow
		: options.fullScreen              ? DisplayTarget::kFullScreen
										  : defaultKind;
	DisplayBackend* backend = ChooseBackend({.fullScreen = plan.target.kind == DisplayTarget::kFullScreen});
	if (backend == nullptr) {
		// --window-id and --root have returned or failed above, so a placement option still in
		// play is --window or --fullscreen. Asking for one of these without a display is an error,
		// while a mere default is not.
		if (placed)
			FailBadInput(std::string(options.window ? "--window" : "--fullscreen")
				+ ": no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
		// The plan goes back with show not set, which sends Config and Preview to their picture
		// file.
		plan.target.kind = DisplayTarget::kFullScreen;
		return plan;
	}
	backend->Open();
	plan.show = true;
	return plan;
}

}  // namespace saverhost
