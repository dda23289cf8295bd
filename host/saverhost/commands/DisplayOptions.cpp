#include "commands/DisplayOptions.h"

#include "core/Environment.h"
#include "core/Failure.h"
#include "x11/DisplayConnection.h"

#include <cerrno>
#include <cstdlib>

namespace saverhost {

void AddDisplayOptions(CLI::App& command, DisplayOptions& options)
{
	options.windowOption = command.add_option("--window", options.window,
		"show it in an ordinary window (of the screen's size, or WxH)")
		->type_name("[=WxH]")
		->expected(0, 1);
	command.add_flag("--fullscreen", options.fullScreen,
		"show it over the whole screen (the default on a display)");
	command.add_option("--window-id", options.windowId,
		"draw into this existing X window (decimal or 0x hex)")
		->type_name("ID");
	command.add_flag("--root", options.root,
		"draw into the root window, or into $XSCREENSAVER_WINDOW when set (as an xscreensaver hack)");
}

bool ParseWindowId(const std::string& text, unsigned long* id)
{
	if (text.empty() || text[0] == '-' || text[0] == '+')
		return false;
	errno = 0;
	char* end = NULL;
	unsigned long value = std::strtoul(text.c_str(), &end, 0);
	if (errno != 0 || end == text.c_str() || *end != '\0' || value == 0 || value > 0xffffffffUL)
		return false;
	*id = value;
	return true;
}

DisplayPlan PlanDisplay(const DisplayOptions& options, bool haveOut, const std::string& title,
	DisplayTarget::Kind defaultKind)
{
	const bool windowGiven = options.windowOption != nullptr && options.windowOption->count() > 0;
	const bool idGiven = !options.windowId.empty();
	const bool placed = windowGiven || options.fullScreen || idGiven || options.root;
	if (windowGiven && options.fullScreen)
		FailBadInput("--window and --fullscreen: choose one");
	if ((windowGiven || options.fullScreen) && (idGiven || options.root))
		FailBadInput(std::string(windowGiven ? "--window" : "--fullscreen") + " and "
			+ (idGiven ? "--window-id" : "--root") + ": choose one");
	if (placed && haveOut)
		FailBadInput("--out writes a file; it does not go with --window, --fullscreen, --window-id "
			"or --root");

	DisplayPlan plan;
	plan.target.title = title;
	if (windowGiven && !options.window.empty())
		plan.windowSize = ParseSize(options.window, {0, 0}, "--window");
	if (haveOut)
		return plan;

	unsigned long id = 0;
	if (idGiven) {
		if (!ParseWindowId(options.windowId, &id))
			FailBadInput("--window-id " + options.windowId + ": expected an X window id such as 0x1e00004");
	} else if (const char* variable = std::getenv("XSCREENSAVER_WINDOW");
		variable != NULL && variable[0] != '\0'
		&& (options.root || (!placed && defaultKind == DisplayTarget::kFullScreen))) {
		if (!ParseWindowId(variable, &id))
			FailBadInput(std::string("XSCREENSAVER_WINDOW=") + variable + ": not an X window id");
	}
	if (id != 0 || options.root) {
		if (!HaveX11Display())
			FailBadInput(std::string(idGiven ? "--window-id" : options.root ? "--root" : "XSCREENSAVER_WINDOW")
				+ ": no X display (DISPLAY is not set)");
		RequireDisplay();
		plan.show = true;
		plan.target.kind = DisplayTarget::kExistingWindow;
		plan.target.windowId = id;
		return plan;
	}

	if (!HaveDisplay()) {
		if (placed)
			FailBadInput(std::string(windowGiven ? "--window" : "--fullscreen")
				+ ": no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
		return plan;
	}
	RequireDisplay();
	plan.show = true;
	plan.target.kind = windowGiven ? DisplayTarget::kWindow
		: options.fullScreen ? DisplayTarget::kFullScreen : defaultKind;
	return plan;
}

}  // namespace saverhost
