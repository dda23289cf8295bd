#include "commands/PreviewCommand.h"

#include "commands/SettingSwitches.h"
#include "core/AddonLoader.h"
#include "core/Failure.h"
#include "core/OutOfMemory.h"
#include "outputs/display/OnDisplay.h"
#include "outputs/files/PngFile.h"
#include "settings/SettingsStore.h"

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
		FailBadInput(BitmapFailure("a view of " + std::to_string(size.width) + "x"
			+ std::to_string(size.height)));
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
	const auto sets = ParseSets(options.common.sets);
	const std::string addonPath = AddonPath(options.common);
	const std::string addonName = AddonName(addonPath);
	CheckSetKeys(sets, addonPath, "preview");
	const DisplayPlan plan = PlanDisplay(options.display, !options.common.out.empty(),
		addonName + " preview", DisplayTarget::kWindow);
	const Size size = plan.windowSize.width > 0 ? plan.windowSize
		: ParseSize(options.common.size, kDefaultPreviewSize);

	const bool defaultOutput = options.common.out.empty();
	const std::string outPath = defaultOutput ? addonName + "-preview.png" : options.common.out;
	if (!plan.show && !HasPngSuffix(outPath))
		FailBadInput("--out " + outPath + ": a preview is written as FILE.png");

	BMessage archive;
	std::string error;
	if (!ReadSettingsFile(SettingsPath(options.common, addonName), &archive, &error))
		FailBadInput(error);
	ApplySets(sets, &archive);

	LoadedAddon addon;
	BScreenSaver* saver = &LoadSaver(addon, addonPath, &archive);
	if (plan.show) {
		ShowPreview(*saver, plan, size, addonName);
		addon.Release();
		return;
	}

	// The view is gone before the saver and its image.
	PreviewView preview(size);
	RenderPreview(*saver, *preview.view, addonName);
	preview.view.reset();
	addon.Release();

	if (!WritePng(preview.raster, outPath, &error))
		FailBadInput(outPath + ": " + error);
	if (defaultOutput)
		std::fprintf(stderr, "saverhost: wrote the preview to %s\n", outPath.c_str());
}

}  // namespace saverhost
