#include "commands/PreviewCommand.h"

#include "commands/CommandSetup.h"
#include "core/Failure.h"
#include "outputs/display/OnDisplay.h"

#include <Bitmap.h>
#include <host/ViewTarget.h>

#include <cstdio>
#include <memory>

namespace saverhost {

namespace {

const Size kDefaultPreviewSize = {80, 60};

}  // namespace

void AddPreviewCommand(CLI::App& app)
{
	auto options = std::make_shared<PreviewOptions>();
	CLI::App* preview = app.add_subcommand("preview", "the small preview");
	AddAddonArgument(*preview, options->common);
	AddSettingsOptions(*preview, options->common,
		"put KEY as an int32 into the settings for this preview only (repeatable)");
	AddSizeOption(*preview, options->common, "size of the preview view (default 80x60)");
	AddOutOption(*preview, options->common,
		"FILE.png: the view after drawing (default: on a display, a window; else "
		"NAME-preview.png in the current folder)");
	AddDisplayOptions(*preview, options->display);
	preview->callback([options]() { Preview(*options); });
}

PreviewView::PreviewView(Size size)
	:
	raster(BRect(0, 0, size.width - 1, size.height - 1), B_RGB32)
{
	if (raster.InitCheck() != B_OK)
		FailBadInput("cannot make a view of that size");
	view = std::make_unique<BView>(raster.Bounds(), "saverhost", B_FOLLOW_ALL, B_WILL_DRAW);
	kits::SetViewTarget(view.get(), &raster);
}

void StartPreview(BScreenSaver& saver, BView& view, const std::string& addonName)
{
	if (saver.StartSaver(&view, true) != B_OK) {
		saver.StopSaver();
		FailAddon(addonName + " could not show its preview (StartSaver returned an error)");
	}
}

void RenderPreview(BScreenSaver& saver, BView& view, const std::string& addonName,
	int32 laterFrames)
{
	StartPreview(saver, view, addonName);
	for (int32 frame = 0; frame <= laterFrames; frame++)
		saver.Draw(&view, frame);
	saver.StopSaver();
}

void Preview(const PreviewOptions& options)
{
	// Everything the user gave is checked before the add-on is loaded.
	CommandSetup setup(options.common, options.display, " preview", DisplayTarget::kWindow,
		kDefaultPreviewSize);
	const PictureFile out = PlanPictureFile(setup, "-preview.png", "a preview is written as FILE.png");
	setup.ReadSettings(true);

	BScreenSaver& saver = setup.LoadSaver();
	if (setup.Plan().show) {
		ShowPreview(saver, setup.Plan(), setup.ViewSize(), setup.AddonName());
		setup.Release();
		return;
	}

	// The view is gone before the saver and its image.
	PreviewView preview(setup.ViewSize());
	RenderPreview(saver, *preview.view, setup.AddonName());
	preview.view.reset();
	setup.Release();

	WritePictureFile(preview.raster, out);
	NoteDefaultFile(out, "the preview");
}

}  // namespace saverhost
