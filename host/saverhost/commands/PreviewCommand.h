// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_PREVIEW_COMMAND_H
#define SAVERHOST_PREVIEW_COMMAND_H

#include "commands/CliForward.h"
#include "commands/CommonOptions.h"
#include "commands/DisplayOptions.h"


#include <string>

namespace saverhost {

// saverhost preview [ADDON] [options]: the add-on's small preview, drawn
// into a view of its own and written as a PNG.
struct PreviewOptions {
	CommonOptions common;
	DisplayOptions display;
};

void AddPreviewCommand(CLI::App& app);

// The whole preview; ends with a Failure on bad input or when the add-on
// refuses.
void Preview(const PreviewOptions& options);

}  // namespace saverhost

#endif
