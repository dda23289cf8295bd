// SPDX-License-Identifier: MIT
#include "commands/PreviewCommand.h"

#include "commands/CommandSetup.h"
#include "core/Failure.h"
#include "addons/PreviewDraw.h"
#include "backends/BackendRegistry.h"
#include "signals/StopSignals.h"
#include "display/PreviewWindow.h"

#include <CLI/CLI.hpp>

namespace saverhost {

namespace {

const Size kDefaultPreviewSize = {80, 60};

}  // namespace

void AddPreviewCommand(CLI::App& app)
{
	// Shared with the callback, which runs after this function has returned; the parser fills the
	// same object that Preview then reads.
	auto options = std::make_shared<PreviewOptions>();
	CLI::App* preview = app.add_subcommand("preview", "the small preview");
	AddAddonArgument(*preview, options->common);
	AddSettingsOptions(*preview, options->common,
		"put KEY as an int32 into the settings for this preview only (repeatable)");
	AddSizeOption(*preview, options->common, "size of the preview view", kDefaultPreviewSize);
	AddOutOption(*preview, options->common,
		"FILE.png: the view after drawing (default: on a display, a window; else "
		"NAME-preview.png in the current folder)");
	AddDisplayOptions(*preview, options->display);
	preview->callback([options]() { Preview(*options); });
}

void Preview(const PreviewOptions& options)
{
	// Everything the user gave is checked before the add-on is loaded.
	CommandSetup setup(options.common, options.display, "preview", " preview", DisplayTarget::kWindow,
		kDefaultPreviewSize);
	// Planned even when a window will show the preview, so that a bad output name ends the command
	// before the add-on is loaded.
	const PictureFile out = PlanPictureFile(setup, "-preview.png", "a preview is written as FILE.png");
	setup.ReadSettings(true);

	BScreenSaver& saver = setup.LoadSaver();
	if (setup.Plan().show) {
		std::unique_ptr<DisplaySink> sink = MakeDisplaySink(*ChosenBackend(), setup.Plan().target, setup.ViewSize());
		ShowPreview(saver, *sink, setup.AddonName());
		// The window is closed before the display is asked about, so a loss noticed during closing
		// is reported too, and before the saver is released.
		sink.reset();
		if (DisplayLost())
			FailDisplay(DisplayLossLine());
		setup.Release();
		return;
	}

	// The view is gone before the saver and its image.
	PreviewView preview(setup.ViewSize());
	RenderPreview(saver, *preview.view, setup.AddonName());
	// Only the view has to go before Release; the raster stays in preview, holding the drawn
	// pixels.
	preview.view.reset();
	setup.Release();

	// Writing comes last because it needs nothing from the add-on any more, only the raster.
	WritePictureFile(preview.raster, out);
	NoteDefaultFile(out, "the preview");
}

}  // namespace saverhost
