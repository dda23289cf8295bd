#include "commands/RunCommand.h"

#include "commands/CommandSetup.h"
#include "core/Failure.h"
#include "core/FontCheck.h"
#include "core/FrameLoop.h"
#include "core/OutOfMemory.h"
#include "core/StopSignals.h"
#include "commands/DisplayBackends.h"
#include "core/Environment.h"
#include "outputs/display/FpsOverlay.h"
#include "sdl/SdlLibrary.h"
#include "x11/DisplayConnection.h"
#include "outputs/files/FileSinks.h"
#include "sources/ScreenSource.h"

#include <View.h>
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

// Runs a call once, should anything draw into a raster (none: nothing to
// watch) before End or the end of the scope.
class DrawGuard {
public:
	DrawGuard(const BBitmap* raster, std::function<void()> call) : fRaster(raster)
	{
		if (fRaster != nullptr)
			kits::BeforeNextDrawInto(fRaster, std::move(call));
	}
	~DrawGuard() { End(); }
	void End()
	{
		if (fRaster != nullptr)
			kits::BeforeNextDrawInto(fRaster, {});
		fRaster = nullptr;
	}
	DrawGuard(const DrawGuard&) = delete;
	DrawGuard& operator=(const DrawGuard&) = delete;

private:
	const BBitmap* fRaster;
};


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
	AddSizeOption(*run, options->common, "size of the test card screen", kDefaultScreenSize);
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

namespace {

// Where a run's frames go when it shows nothing, and how many there are.
struct RunFiles {
	std::optional<RunOutput> output;  // nothing: the run shows on a display
	bool byDefault = false;           // no --out: say where it went in the end
	int32 frames = 0;                 // 0: until the user ends the run
};

RunFiles PlanRunFiles(const CommandSetup& setup, int32 frames)
{
	RunFiles files;
	files.frames = frames;
	if (setup.Plan().show)
		return files;
	files.byDefault = setup.Common().out.empty();
	files.output = files.byDefault ? RunOutput{RunOutput::kGif, setup.AddonName() + ".gif"}
		: ParseRunOutput(setup.Common().out);
	if (files.frames == 0)
		files.frames = kDefaultFileFrames;
	return files;
}

// The main screen of a run and where its frames go: a display, or a file.
struct RunStage {
	RunScreen picture;
	std::unique_ptr<DisplaySink> display;
	std::unique_ptr<FrameSink> file;
	bool existingWindow = false;
	// An existing window's picture, put aside on the server to be read
	// again when the window changes its size; null: picture is kept here.
	std::unique_ptr<KeptWindowScreen> kept;

	FrameSink& Sink() { return display ? static_cast<FrameSink&>(*display) : *file; }
};

// The screen first, then the output: nothing of ours may be on the screen
// when it is read. An existing window is opened first, since what lies
// under it is the screen.
RunStage OpenStage(const RunOptions& options, const CommandSetup& setup, const RunFiles& files)
{
	const DisplayPlan& plan = setup.Plan();
	RunStage stage;
	stage.existingWindow = plan.show && plan.target.kind == DisplayTarget::kExistingWindow;
	std::string source = options.screen;
	if (source.empty())
		source = plan.show && plan.target.kind == DisplayTarget::kWindow ? "testcard"
			: HaveDisplay() ? "x11" : "testcard";
	if (stage.existingWindow) {
		stage.display = MakeDisplaySink(plan.target, {0, 0});
		// A window named on the command line (a preview pane) shows the
		// screen under it; xscreensaver's own window is left as it is.
		stage.picture = options.screen.empty()
			? MakeWindowScreen(plan.target.windowId, options.colorSpace, !options.display.windowId.empty(),
				&stage.kept)
			: MakeRunScreen(source, stage.display->ViewSize(), options.colorSpace);
	} else {
		stage.picture = MakeRunScreen(source, setup.ViewSize(), options.colorSpace);
		if (plan.show) {
			const Size screenSize = plan.target.kind == DisplayTarget::kWindow
				&& plan.windowSize.width > 0 ? plan.windowSize : SizeOf(*stage.picture.pixels);
			// Over the whole screen the view takes the picture's memory once
			// the saver has its snapshot (see DrawRun).
			const bool sameSize = screenSize.width == SizeOf(*stage.picture.pixels).width
				&& screenSize.height == SizeOf(*stage.picture.pixels).height;
			stage.display = MakeDisplaySink(plan.target, screenSize,
				BPoint(stage.picture.originX, stage.picture.originY), sameSize ? stage.picture.segment : nullptr);
		}
	}
	if (files.output)
		stage.file = MakeFileSink(*files.output);
	return stage;
}

// How the frames are paced and what they show besides the saver's picture.
struct RunPace {
	int32 frames = 0;        // 0: until the user ends the run
	bigtime_t delay = 0;     // --delay: at least this long between frames
	bool drawFps = false;    // the frame rate over the picture
};

// --fps on a display: the frame rate is drawn from the first frame after
// the fonts are known good, so that the check is off the first frame's path;
// fonts that cannot be drawn are told once, as soon as that is known.
class FpsFonts {
public:
	explicit FpsFonts(bool wanted)
	{
		if (wanted)
			fCheck.emplace();
	}

	// Whether the rate can be drawn over this frame.
	bool Drawable()
	{
		if (!fCheck)
			return false;
		const FontCheck::State state = fCheck->Poll();
		if (state == FontCheck::kBad)
			Warn();
		return state == FontCheck::kGood;
	}

	// At the end of a run: a check that ended after the last frame is told
	// too.
	void Finish()
	{
		if (fCheck && fCheck->Wait() == FontCheck::kBad)
			Warn();
	}

private:
	void Warn()
	{
		if (fWarned)
			return;
		fWarned = true;
		std::fprintf(stderr, "saverhost: --fps: cannot draw the frame rate (%s); it is printed at the end\n",
			fCheck->Error().c_str());
	}

	std::optional<FontCheck> fCheck;
	bool fWarned = false;
};

// Starts the saver on a view of the size the run shows; a start that
// fails ends the command, saying whether memory ran short.
void StartOnView(BScreenSaver& saver, BView& view, const CommandSetup& setup, const RunStage& stage,
	Size viewSize)
{
	ForgetShortfall();
	if (saver.StartSaver(&view, false) == B_OK)
		return;
	// Whatever a failed start allocated is released by the stop.
	saver.StopSaver();
	// A start that failed for want of memory is not the add-on refusing.
	const std::string shortfall = TakeMemoryShortfall();
	if (!shortfall.empty())
		FailAddon("out of memory: " + setup.AddonName() + " could not start on "
			+ stage.picture.description + " of " + SizeText(viewSize) + ": a bitmap of " + shortfall
			+ " was asked for");
	FailAddon(setup.AddonName() + " refused to start on " + stage.picture.description
		+ " (StartSaver returned an error)");
}

// The frames of a run: the saver started on a view of the screen's size,
// drawn until the frame loop ends, stopped. An existing window that changes
// its size starts the saver again at the new size. False with the reason
// when the output failed.
void DrawRun(BScreenSaver& saver, RunStage& stage, const CommandSetup& setup, const RunPace& pace,
	FpsFonts& fonts, MainScreenHolder& screen, LoopResult* result)
{
	FrameSink& sink = stage.Sink();
	const Size pictureSize = SizeOf(*stage.picture.pixels);
	const color_space space = stage.picture.pixels->ColorSpace();
	// Over the whole screen, the screen shows the view once the saver has
	// started.
	const bool coversScreen = stage.display && setup.Plan().target.kind == DisplayTarget::kFullScreen;
	do {
		const Size viewSize = stage.display ? stage.display->ViewSize() : pictureSize;
		if (stage.kept && !stage.picture.pixels) {
			RunScreen again = stage.kept->Read();
			stage.picture.pixels = std::move(again.pixels);
			stage.picture.segment = std::move(again.segment);
		}
		// Held here no longer than the picture: it goes with the picture or
		// with the view made over it.
		std::shared_ptr<ShmSegment> segment = std::move(stage.picture.segment);
		// The saver has its snapshot once it started: from then on the main
		// screen shows the view (over the whole screen, or when a picture that
		// the server keeps can be read again), and the picture is let go.
		const bool showsView = coversScreen || stage.kept;
		// Only an existing window starts again, from the picture; other runs
		// hand the picture over.
		if (stage.existingWindow && !stage.kept && viewSize.width == pictureSize.width
			&& viewSize.height == pictureSize.height)
			kits::ShowOnMainScreen(stage.picture.pixels.get());
		else if (stage.existingWindow && !stage.kept)
			screen.Set(FitScreen(*stage.picture.pixels, viewSize));
		else
			screen.Set(FitScreen(std::move(stage.picture.pixels), viewSize));
		const BRect bounds(0, 0, viewSize.width - 1, viewSize.height - 1);
		const BBitmap* shown = kits::MainScreenPixels();
		if (showsView && stage.display && segment && shown != nullptr && shown->Bits() == segment->Address())
			stage.display->OfferPictureMemory(std::move(segment));
		segment.reset();

		// The view is gone before the saver and its image: views an add-on
		// adds to it run the add-on's code when they are deleted.
		std::unique_ptr<BBitmap> raster = sink.MakeRaster(bounds, space);
		if (raster->InitCheck() != B_OK)
			FailBadInput(BitmapFailure("a view of " + SizeText(viewSize)));
		auto view = std::make_unique<BView>(bounds, "saverhost", B_FOLLOW_ALL, B_WILL_DRAW);
		kits::SetViewTarget(view.get(), raster.get());

		// A view made over the picture's memory holds the picture until the
		// saver draws into it; drawing before the snapshot is taken leaves
		// the main screen a copy of its own first.
		const bool overPicture = shown != nullptr && raster->Bits() == shown->Bits();
		DrawGuard guard(overPicture ? raster.get() : nullptr, [&screen, viewSize]() {
			screen.Set(FitScreen(*kits::MainScreenPixels(), viewSize));
		});
		StartOnView(saver, *view, setup, stage, viewSize);
		guard.End();
		if (showsView)
			kits::ShowOnMainScreen(raster.get());

		// On a display the frame rate shows over the picture, as hacks show it.
		std::optional<FpsOverlay> overlay;
		std::function<void()> afterDraw;
		if (stage.display && pace.drawFps) {
			overlay.emplace(*raster);
			afterDraw = [&overlay, &fonts]() { overlay->FrameDrawn(fonts.Drawable()); };
		}
		{
			struct Stop {
				BScreenSaver& saver;
				~Stop() { saver.StopSaver(); }
			} stop{saver};
			sink.Begin(*raster, std::max(saver.TickSize(), pace.delay));
			*result = RunFrames({.saver = saver, .view = *view, .raster = *raster, .sink = sink,
				.frames = pace.frames, .progressLabel = "saverhost run", .shortestTick = pace.delay,
				.afterDraw = afterDraw});
			overlay.reset();
		}
		view.reset();
		if (showsView)
			kits::ShowOnMainScreen(nullptr);
	} while (stage.display && stage.display->Resized() && !StopRequested());
}

}  // namespace

void Run(const RunOptions& options)
{
	// Everything the user gave is checked before the add-on is loaded.
	if (!options.colorSpace.empty())
		ParseColorSpace(options.colorSpace);
	int32 frames = 0;
	if (!options.frames.empty())
		frames = ParsePositiveCount("--frames", options.frames);
	if (!options.common.size.empty() && !options.screen.empty() && options.screen != "testcard")
		FailBadInput("--size " + options.common.size + ": sets the test card's size; --screen "
			+ options.screen + " has a size of its own");
	RunPace pace;
	if (!options.delay.empty())
		pace.delay = ParseDelay(options.delay);
	CommandSetup setup(options.common, options.display, "run", "", DisplayTarget::kFullScreen,
		kDefaultScreenSize);
	const RunFiles files = PlanRunFiles(setup, frames);
	pace.frames = files.frames;
	// Only a display shows the rate.
	pace.drawFps = options.fps && setup.Plan().show;
	FpsFonts fonts(pace.drawFps);
	// A window of our own needs SDL only after the screen is read.
	std::optional<SdlPreload> sdl;
	if (setup.Plan().show && setup.Plan().target.kind != DisplayTarget::kExistingWindow)
		sdl.emplace();
	setup.ReadSettings(true);

	RunStage stage = OpenStage(options, setup, files);

	MainScreenHolder screen;
	kits::SetMainScreenCursor(std::move(stage.picture.cursor));
	BScreenSaver& saver = setup.LoadSaver();
	LoopResult result;
	DrawRun(saver, stage, setup, pace, fonts, screen, &result);
	// Nothing is written once a stop came: an unfinished file goes with
	// its sink, and an old one stays as it was.
	if (!StopRequested())
		stage.Sink().Finish();
	stage.file.reset();
	stage.display.reset();
	setup.Release();
	if (StopSignal() != 0)
		return;
	if (DisplayLost())
		FailDisplayLost();
	fonts.Finish();

	if (files.byDefault)
		std::fprintf(stderr, "saverhost: wrote %d frames to %s\n", static_cast<int>(result.framesDrawn),
			files.output->path.c_str());
	if (options.fps)
		std::printf("%.1f frames per second (%d frames)\n", result.FramesPerSecond(),
			static_cast<int>(result.framesDrawn));
}

}  // namespace saverhost
