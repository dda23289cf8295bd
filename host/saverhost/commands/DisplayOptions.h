#ifndef SAVERHOST_DISPLAY_OPTIONS_H
#define SAVERHOST_DISPLAY_OPTIONS_H

#include "commands/CommonOptions.h"
#include "outputs/display/DisplayPlan.h"

#include <CLI/CLI.hpp>

#include <string>

namespace saverhost {

// The options that say where a command shows on a display, as given.
struct DisplayOptions {
	std::string window;             // --window[=WxH]
	CLI::Option* windowOption = nullptr;
	bool fullScreen = false;        // --fullscreen
	std::string windowId;           // --window-id ID
	bool root = false;              // --root (-root)
};

void AddDisplayOptions(CLI::App& command, DisplayOptions& options);

// An existing window is taken in this order: --window-id, then
// XSCREENSAVER_WINDOW (with --root, or for a full run without any placement
// option), then the root (--root). Without one: --window, --fullscreen, or
// the command's own kind. With --out, or without a display and without
// placement options, nothing is shown. Contradicting options end the
// command with a Failure.
DisplayPlan PlanDisplay(const DisplayOptions& options, bool haveOut, const std::string& title,
	DisplayTarget::Kind defaultKind = DisplayTarget::kFullScreen);

// An X window id as xscreensaver and xwininfo write it: decimal or 0x-hex.
bool ParseWindowId(const std::string& text, unsigned long* id);

}  // namespace saverhost

#endif
