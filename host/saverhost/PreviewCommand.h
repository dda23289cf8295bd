#ifndef SAVERHOST_PREVIEW_COMMAND_H
#define SAVERHOST_PREVIEW_COMMAND_H

#include "CommonOptions.h"
#include "DisplayOptions.h"

#include <ScreenSaver.h>
#include <View.h>

#include <CLI/CLI.hpp>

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

// Draw calls after the first one, to show that later ticks leave the
// picture as it is.
const int32 kPreviewLaterFrames = 3;

// Starts the saver's preview on view and draws frame 0, then frames 1 to
// laterFrames, then stops it; the picture is whatever the view's target
// holds afterwards. A refused start ends with a Failure naming addonName.
void RenderPreview(BScreenSaver& saver, BView& view, const std::string& addonName,
	int32 laterFrames = kPreviewLaterFrames);

}  // namespace saverhost

#endif
