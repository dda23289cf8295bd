// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_CONFIG_COMMAND_H
#define SAVERHOST_CONFIG_COMMAND_H

#include "commands/CliForward.h"
#include "commands/CommonOptions.h"
#include "commands/DisplayOptions.h"


#include <optional>

namespace saverhost {

// saverhost config [ADDON] [options]: the add-on's configuration panel.
struct ConfigOptions {
	CommonOptions common;
	DisplayOptions display;
	std::optional<int32> tab;  // --tab N; empty: the page the panel shows first
};

void AddConfigCommand(CLI::App& app);

// Fills the panel, moves the --set controls, writes the picture, closes the
// panel and stores the settings; ends with a Failure on bad input or when
// the add-on fails. Nothing is written unless every control was found.
void Config(const ConfigOptions& options);

}  // namespace saverhost

#endif
