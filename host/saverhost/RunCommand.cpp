/*
 * Registers the run command and carries out one whole run. The options are parsed first; then a
 * snapshot becomes the main screen, the saver is loaded from its settings, and its view draws into
 * a raster that RunFrames passes to the file sink. Errors from the sink or the loop are held in a
 * flag and a string, so that the saver is stopped and the add-on released before they are
 * reported.
 */
#include "RunCommand.h"

#include "AddonLoader.h"
#include "Failure.h"
#include "FileSinks.h"
#include "FrameLoop.h"
#include "ScreenSource.h"
#include "SettingsStore.h"

#include <View.h>
#include <host/MainScreen.h>
#include <host/ViewTarget.h>

#include <cstdio>
#include <memory>

namespace saverhost {

namespace {

const Size kDefaultScreenSize = {1280, 720};
const int32 kDefaultFileFrames = 240;

// The main screen belongs to one run; it goes when the run ends, however it
// ends.
class MainScreenHolder {
public:
	explicit MainScreenHolder(std::unique_ptr<BBitmap> pixels)
	{
		kits::SetMainScreen(std::move(pixels));
	}
	~MainScreenHolder() { kits::ClearMainScreen(); }
	MainScreenHolder(const MainScreenHolder&) = delete;
	MainScreenHolder& operator=(const MainScreenHolder&) = delete;
};

}  // namespace

void AddRunCommand(CLI::App& app)
{
	// The option handlers keep references into this object, so the callback's shared pointer has
	// to keep it alive until parsing is over.
	auto options = std::make_shared<RunOptions>();
	CLI::App* run = app.add_subcommand("run", "full run: a snapshot of the main screen, animated");
	AddAddonArgument(*run, options->common);
	AddSettingsOptions(*run, options->common,
		"put KEY as an int32 into the settings for this run only (repeatable)");
	run->add_option("--screen", options->screen,
		"the main screen: testcard (built in) or an image file (PNG)")
		->type_name("SOURCE");
	AddSizeOption(*run, options->common, "size of the test card screen (default 1280x720)");
	run->add_option("--color-space", options->colorSpace,
		"rgb32 (default), rgb16, rgb15, cmap8, or rgb24/gray8 (which the add-on refuses)")
		->type_name("NAME");
	run->add_option("--frames", options->frames,
		"number of Draw calls (default 240 when writing a file)")
		->type_name("N");
	AddOutOption(*run, options->common,
		"FILE.gif (an animated GIF), DIR/ (frame-00000.png, ... one per Draw) or none "
		"(default: NAME.gif in the current folder)");
	run->callback([options]() { Run(*options); });
}

void Run(const RunOptions& options)
{
	// Everything the user gave is checked before the add-on is loaded.
	const color_space space = ParseColorSpace(options.colorSpace);
	const Size size = ParseSize(options.common.size, kDefaultScreenSize);
	const auto sets = ParseSets(options.common.sets);
	int32 frames = kDefaultFileFrames;
	if (!options.frames.empty())
		frames = ParsePositiveCount("--frames", options.frames);

	const std::string addonPath = AddonPath(options.common);
	const std::string addonName = AddonName(addonPath);

	// Remembered because the closing message is only for a file the user did not name. An add-on
	// named Foo then writes Foo.gif in the current folder.
	bool defaultOutput = options.common.out.empty();
	RunOutput output = defaultOutput ? RunOutput{RunOutput::kGif, addonName + ".gif"}
		: ParseRunOutput(options.common.out);

	BMessage archive;
	std::string error;
	const std::string settingsPath = SettingsPath(options.common, addonName);
	if (!ReadSettingsFile(settingsPath, &archive, &error))
		FailBadInput(error);
	// Goes into the archive in memory after the file is read, so a --set value replaces the stored
	// one and the file stays as it was.
	ApplySets(sets, &archive);

	MainScreenHolder screen(MakeScreen(options.screen, size, space));
	// The view takes its size from the screen just set, not from --size: a PNG screen of 640x480
	// gives bounds of (0, 0, 639, 479).
	const BRect bounds = kits::MainScreenPixels()->Bounds().OffsetToCopy(0, 0);
	std::unique_ptr<FrameSink> sink = MakeFileSink(output);

	LoadedAddon addon;
	BScreenSaver* saver = &LoadSaver(addon, addonPath, &archive);

	// The view is gone before the saver and its image: views an add-on adds
	// to it run the add-on's code when they are deleted.
	BBitmap raster(bounds, space);
	if (raster.InitCheck() != B_OK)
		FailBadInput("cannot make a view of that size");
	auto view = std::make_unique<BView>(bounds, "saverhost", B_FOLLOW_ALL, B_WILL_DRAW);
	kits::SetViewTarget(view.get(), &raster);

	if (saver->StartSaver(view.get(), false) != B_OK) {
		// Whatever a failed start allocated is released by the stop.
		saver->StopSaver();
		FailAddon(addonName + " refused to start on a screen in " + ColorSpaceName(space)
			+ " (StartSaver returned an error)");
	}

	// Begin must succeed before any frame is drawn. If it fails, the loop and Finish are both
	// skipped, but the saver has started and is still stopped below.
	bool finished = sink->Begin(raster, saver->TickSize(), &error);
	LoopResult result;
	if (finished)
		finished = RunFrames(*saver, *view, raster, *sink, frames, "saverhost run", &result, &error);
	saver->StopSaver();
	// A run ended by the user counts as finished, so its output is completed with the frames drawn
	// so far.
	if (finished)
		finished = sink->Finish(&error);
	view.reset();
	addon.Release();
	if (!finished)
		FailBadInput(error);

	if (defaultOutput)
		std::fprintf(stderr, "saverhost: wrote %d frames to %s\n", static_cast<int>(result.framesDrawn),
			output.path.c_str());
}

}  // namespace saverhost
