// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_DISPLAY_OPTIONS_H
#define SAVERHOST_DISPLAY_OPTIONS_H

#include "commands/CliForward.h"
#include "core/Size.h"
#include "display/DisplayPlan.h"


#include <optional>
#include <string>

namespace saverhost {

// The options that say where a command shows on a display, as typed values.
struct DisplayOptions {
	bool window = false;                   // --window[=WxH]
	std::optional<Size> windowSize;        // its WxH
	bool fullScreen = false;               // --fullscreen
	std::optional<unsigned long> windowId; // --window-id ID
	bool root = false;                     // --root (-root)
	std::optional<std::string> display;    // --display NAME (-display), as DISPLAY
};

// The placement options, and the switches xscreensaver gives every hack:
// -display NAME is honoured, -visual VISUAL, -install and -mono are taken and
// change nothing (a window of our own has the screen's default visual, and
// any other window its own).
void AddDisplayOptions(CLI::App& command, DisplayOptions& options);

// An existing window is taken in this order: --window-id, then
// XSCREENSAVER_WINDOW (with --root, or for a full run without any placement
// option), then the root (--root). Without one: --window, --fullscreen, or
// the command's own kind. With --out, or without a display and without
// placement options, nothing is shown. Contradicting options end the
// command with a Failure. A display to show on is opened here, up front.
DisplayPlan PlanDisplay(const DisplayOptions& options, bool haveOut, const std::string& title,
	DisplayTarget::Kind defaultKind = DisplayTarget::kFullScreen);

}  // namespace saverhost

#endif
