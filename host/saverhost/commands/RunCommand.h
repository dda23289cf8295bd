// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_RUN_COMMAND_H
#define SAVERHOST_RUN_COMMAND_H

#include "commands/CliForward.h"
#include "commands/CommonOptions.h"
#include "commands/DisplayOptions.h"
#include "commands/OptionValues.h"
#include "sources/ScreenSource.h"

#include <GraphicsDefs.h>
#include <SupportDefs.h>


#include <optional>

namespace saverhost {

// saverhost run [ADDON] [options]: a full run on a snapshot of the main
// screen, its options as typed values.
struct RunOptions {
	CommonOptions common;
	DisplayOptions display;
	std::optional<ScreenChoice> screen;     // none: x11 with a display, else testcard
	std::optional<color_space> colorSpace;  // none: the display's own for x11, else rgb32
	std::optional<int32> frames;            // none: the default for the output
	bigtime_t delay = 0;                    // --delay MICROSECONDS; 0: the add-on's tick
	std::optional<std::string> quality;     // --quality N as written, for a video; none: the format's default
	bool fps = false;
	// --hack: run as an xscreensaver hack (qk-quaver), as a run into
	// xscreensaver's window or a --window-id window is.
	bool hack = false;
	std::optional<bigtime_t> duration;      // --duration SECONDS; none: 120 s for a folder's pictures
	std::optional<MonitorChoice> monitor;   // --monitor N|primary; none: every monitor
};

void AddRunCommand(CLI::App& app);

// The whole run; ends with a Failure on bad input or when the add-on fails.
void Run(const RunOptions& options);

}  // namespace saverhost

#endif
