#include "commands/RunCommand.h"

#include "commands/SettingSwitches.h"
#include "core/AddonLoader.h"
#include "outputs/display/DisplaySinks.h"
#include "outputs/display/FpsOverlay.h"
#include "core/Failure.h"
#include "outputs/files/FileSinks.h"
#include "core/FrameLoop.h"
#include "core/OutOfMemory.h"
#include "core/StopSignals.h"
#include "outputs/display/DisplayConnection.h"
#include "screens/ScreenSource.h"
#include "settings/SettingsStore.h"

#include <View.h>
#include <host/Fonts.h>
#include <host/MainScreen.h>
#include <host/ViewTarget.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace saverhost {

namespace {

const Size kDefaultScreenSize = {1280, 720};
const int32 kDefaultFileFrames = 240;
const bigtime_t kLongestDelay = 10000000;

// --delay: microseconds from 0 to ten seconds.
bigtime_t ParseDelay(const std::string& text)
{
	int32 value = 0;
	if (!ParseInt32(text, &value) || value < 0 || value > kLongestDelay)
		FailBadInput("--delay " + text + ": expected microseconds from 0 to "
			+ std::to_string(kLongestDelay));
	return value;
}

// The main screen belongs to one run; it goes when the run ends, however it
// ends.
class MainScreenHolder {
public:
	MainScreenHolder() = default;
	~MainScreenHolder() { kits::ClearMainScreen(); }
	MainScreenHolder(const MainScreenHolder&) = delete;
	MainScreenHolder& operator=(const MainScreenHolder&) = delete;

	void Set(std::unique_ptr<BBitmap> pixels) { kits::SetMainScreen(std::move(pixels)); }
};

Size SizeOf(const BBitmap& bitmap)
{
	return {bitmap.Bounds().IntegerWidth() + 1, bitmap.Bounds().IntegerHeight() + 1};
}

}  // namespace

void AddRunCommand(CLI::App& app)
{
	auto options = std::make_shared<RunOptions>();
	CLI::App* run = app.add_subcommand("run", "full run: a snapshot of the main screen, animated");
	AddAddonArgument(*run, options->common);
	AddSettingsOptions(*run, options->common,
		"put KEY as an int32 into the settings for this run only (repeatable)");
	run->add_option("--screen", options->screen,
		"the main screen: x11 (the real screen; the default on a display), testcard (built in; "
		"the default in a window and without a display) or an image file (PNG)")
		->type_name("SOURCE");
	AddSizeOption(*run, options->common, "size of the test card screen (default 1280x720)");
	run->add_option("--color-space", options->colorSpace,
		"rgb32 (default; x11: the display's own), rgb16, rgb15, cmap8, or rgb24/gray8 (which "
		"the add-on refuses)")
		->type_name("NAME");
	run->add_option("--frames", options->frames,
		"number of Draw calls (default 240 when writing a file, until input on a display)")
		->type_name("N");
	AddOutOption(*run, options->common,
		"FILE.gif (an animated GIF), DIR/ (frame-00000.png, ... one per Draw) or none "
		"(default: on a display, show it; else NAME.gif in the current folder)");
	AddDisplayOptions(*run, options->display);
	run->add_option("--delay", options->delay,
		"at least this long between frames, in microseconds, for a slower frame rate (default 0: one "
		"frame per tick of the add-on, never faster)")
		->type_name("MICROSECONDS");
	run->add_flag("--fps", options->fps,
		"show the frames per second in a corner of the screen on a display, and print them when the "
		"run ends");
	run->callback([options]() { Run(*options); });
}

void Run(const RunOptions& options)
{
	// Everything the user gave is checked before the add-on is loaded.
	if (!options.colorSpace.empty())
		ParseColorSpace(options.colorSpace);
	const auto sets = ParseSets(options.common.sets);
	int32 frames = 0;
	if (!options.frames.empty())
		frames = ParsePositiveCount("--frames", options.frames);

	if (!options.common.size.empty() && !options.screen.empty() && options.screen != "testcard")
		FailBadInput("--size " + options.common.size + ": sets the test card's size; --screen "
			+ options.screen + " has a size of its own");
	bigtime_t delay = 0;
	if (!options.delay.empty())
		delay = ParseDelay(options.delay);

	const std::string addonPath = AddonPath(options.common);
	const std::string addonName = AddonName(addonPath);
	CheckSetKeys(sets, addonPath, "run");
	const DisplayPlan plan = PlanDisplay(options.display, !options.common.out.empty(), addonName);
	const Size size = plan.windowSize.width > 0 ? plan.windowSize
		: ParseSize(options.common.size, kDefaultScreenSize);

	const bool defaultOutput = options.common.out.empty() && !plan.show;
	std::optional<RunOutput> output;
	if (!plan.show) {
		output = defaultOutput ? RunOutput{RunOutput::kGif, addonName + ".gif"}
			: ParseRunOutput(options.common.out);
		if (frames == 0)
			frames = kDefaultFileFrames;
	}

	BMessage archive;
	std::string error;
	const std::string settingsPath = SettingsPath(options.common, addonName);
	if (!ReadSettingsFile(settingsPath, &archive, &error))
		FailBadInput(error);
	ApplySets(sets, &archive);

	// The screen first: nothing of ours may be on it yet.
	const bool existingWindow = plan.show && plan.target.kind == DisplayTarget::kExistingWindow;
	std::string source = options.screen;
	if (source.empty())
		source = plan.show && plan.target.kind == DisplayTarget::kWindow ? "testcard"
			: HaveDisplay() ? "x11" : "testcard";
	std::unique_ptr<DisplaySink> display;
	RunScreen picture;
	if (existingWindow) {
		display = MakeDisplaySink(plan.target, {0, 0});
		// A window named on the command line (a preview pane) shows the
		// screen under it; xscreensaver's own window is left as it is.
		picture = options.screen.empty()
			? MakeWindowScreen(plan.target.windowId, options.colorSpace, !options.display.windowId.empty())
			: MakeRunScreen(source, display->ViewSize(), options.colorSpace);
	} else {
		picture = MakeRunScreen(source, size, options.colorSpace);
		if (plan.show) {
			DisplayTarget target = plan.target;
			target.originX = picture.originX;
			target.originY = picture.originY;
			const Size screenSize = plan.target.kind == DisplayTarget::kWindow
				&& plan.windowSize.width > 0 ? plan.windowSize : SizeOf(*picture.pixels);
			display = MakeDisplaySink(target, screenSize);
		}
	}
	std::unique_ptr<FrameSink> file = output ? MakeFileSink(*output) : nullptr;
	FrameSink& sink = display ? static_cast<FrameSink&>(*display) : *file;

	bool drawFps = options.fps && display;
	if (drawFps && !kits::CheckSystemFonts(&error)) {
		std::fprintf(stderr, "saverhost: --fps: cannot draw the frame rate (%s); it is printed at the end\n",
			error.c_str());
		drawFps = false;
	}

	MainScreenHolder screen;
	kits::SetMainScreenCursor(std::move(picture.cursor));
	LoadedAddon addon;
	BScreenSaver* saver = &LoadSaver(addon, addonPath, &archive);

	LoopResult result;
	bool finished = true;
	// An existing window that changes its size starts the saver again at
	// the new size.
	const Size pictureSize = SizeOf(*picture.pixels);
	const color_space space = picture.pixels->ColorSpace();
	// Over the whole screen, the screen shows the view once the saver has
	// started.
	const bool coversScreen = display && plan.target.kind == DisplayTarget::kFullScreen;
	do {
		const Size viewSize = display ? display->ViewSize() : pictureSize;
		// Only an existing window starts again, from the picture; other runs
		// hand the picture over.
		if (existingWindow && viewSize.width == pictureSize.width
			&& viewSize.height == pictureSize.height)
			kits::ShowOnMainScreen(picture.pixels.get());
		else if (existingWindow)
			screen.Set(FitScreen(*picture.pixels, viewSize));
		else
			screen.Set(FitScreen(std::move(picture.pixels), viewSize));
		const BRect bounds(0, 0, viewSize.width - 1, viewSize.height - 1);

		// The view is gone before the saver and its image: views an add-on
		// adds to it run the add-on's code when they are deleted.
		std::unique_ptr<BBitmap> raster = sink.MakeRaster(bounds, space);
		if (raster->InitCheck() != B_OK)
			FailBadInput(BitmapFailure("a view of " + std::to_string(viewSize.width) + "x"
				+ std::to_string(viewSize.height)));
		auto view = std::make_unique<BView>(bounds, "saverhost", B_FOLLOW_ALL, B_WILL_DRAW);
		kits::SetViewTarget(view.get(), raster.get());

		ForgetShortfall();
		if (saver->StartSaver(view.get(), false) != B_OK) {
			// Whatever a failed start allocated is released by the stop.
			saver->StopSaver();
			// A start that failed for want of memory is not the add-on refusing.
			const std::string shortfall = TakeMemoryShortfall();
			if (!shortfall.empty())
				FailAddon("out of memory: " + addonName + " could not start on " + picture.description
					+ " of " + std::to_string(viewSize.width) + "x" + std::to_string(viewSize.height)
					+ ": a bitmap of " + shortfall + " was asked for");
			FailAddon(addonName + " refused to start on " + picture.description
				+ " (StartSaver returned an error)");
		}

		if (coversScreen)
			kits::ShowOnMainScreen(raster.get());

		// On a display the frame rate shows over the picture, as hacks show it.
		std::optional<FpsOverlay> overlay;
		std::function<void()> afterDraw;
		if (display && drawFps) {
			overlay.emplace(*raster);
			afterDraw = [&overlay]() { overlay->FrameDrawn(); };
		}
		finished = sink.Begin(*raster, std::max(saver->TickSize(), delay), &error);
		if (finished)
			finished = RunFrames(*saver, *view, *raster, sink, frames, "saverhost run", &result, &error,
				delay, afterDraw);
		overlay.reset();
		saver->StopSaver();
		view.reset();
		if (coversScreen)
			kits::ShowOnMainScreen(nullptr);
	} while (finished && display && display->Resized() && !StopRequested());
	// Nothing is written once a stop came: an unfinished file goes with
	// its sink, and an old one stays as it was.
	if (finished && !StopRequested())
		finished = sink.Finish(&error);
	file.reset();
	display.reset();
	addon.Release();
	if (StopSignal() != 0)
		return;
	if (DisplayLost())
		FailDisplayLost();
	if (!finished)
		FailBadInput(error);

	if (defaultOutput)
		std::fprintf(stderr, "saverhost: wrote %d frames to %s\n", static_cast<int>(result.framesDrawn),
			output->path.c_str());
	if (options.fps)
		std::printf("%.1f frames per second (%d frames)\n", result.FramesPerSecond(),
			static_cast<int>(result.framesDrawn));
}

}  // namespace saverhost
