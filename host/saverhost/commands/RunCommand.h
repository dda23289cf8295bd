#ifndef SAVERHOST_RUN_COMMAND_H
#define SAVERHOST_RUN_COMMAND_H

#include "commands/CommonOptions.h"
#include "commands/DisplayOptions.h"

#include <CLI/CLI.hpp>

#include <string>

namespace saverhost {

// saverhost run [ADDON] [options]: a full run on a snapshot of the main screen.
struct RunOptions {
	CommonOptions common;
	DisplayOptions display;
	std::string screen;      // empty: x11 with a display, else testcard
	std::string colorSpace;  // empty: the display's own for x11, else rgb32
	std::string frames;      // empty: the default for the output
	std::string delay;       // --delay MICROSECONDS, empty: the add-on's tick
	bool fps = false;
};

void AddRunCommand(CLI::App& app);

// The whole run; ends with a Failure on bad input or when the add-on fails.
void Run(const RunOptions& options);

}  // namespace saverhost

#endif
