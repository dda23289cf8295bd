// SPDX-License-Identifier: MIT
#include "commands/RunCommand.h"

#include "commands/CommandSetup.h"
#include "commands/EveryMonitor.h"
#include "commands/OptionValues.h"
#include "core/Environment.h"
#include "core/Failure.h"
#include "core/Quoting.h"
#include "frames/RateLine.h"
#include "signals/StopSignals.h"
#include "run/FpsFonts.h"
#include "backends/BackendRegistry.h"
#include "run/RunSession.h"
#include "xscreensaver/ImageChoices.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <optional>
#include <string>

namespace saverhost {

namespace {

const Size kDefaultScreenSize = {1280, 720};
const int32 kDefaultFileFrames = 240;

std::string QualityHelp()
{
	std::string help = "a video's quality, as the encoder's constant rate factor: lower is better and larger";
	for (const VideoFormat* format : {&kMp4Video, &kWebmVideo})
		help += std::string(format == &kMp4Video ? "; " : ", ") + std::to_string(format->bestQuality) + " to "
			+ std::to_string(format->worstQuality) + " for " + format->name + " (default "
			+ std::to_string(format->defaultQuality) + ")";
	return help;
}

}  // namespace

void AddRunCommand(CLI::App& app)
{
	auto options = std::make_shared<RunOptions>();
	CLI::App* run = app.add_subcommand("run", "full run: a snapshot of the main screen, animated");
	AddAddonArgument(*run, options->common);
	AddSettingsOptions(*run, options->common, "put KEY as an int32 into the settings for this run only (repeatable)");
	AddParsedOption(*run, "--screen", options->screen, ParseScreen,
		"the main screen: x11 (the real screen, on X11 or Wayland; the default on a display), testcard (built in; "
		"the default in a window and without a display), a picture file (PNG, JPEG, WebP, GIF, HEIF, AVIF) "
		"or a folder of them (one at random)")
		->type_name("SOURCE");
	AddSizeOption(*run, options->common, "size of the test card screen, or of a picture scaled to fit it",
		kDefaultScreenSize);
	AddParsedOption(*run, "--color-space", options->colorSpace, ParseColorSpace,
		"rgb32 (default; x11: the display's own), rgb16, rgb15, cmap8, or rgb24/gray8 (which "
		"the add-on refuses)")
		->type_name("NAME");
	AddParsedOption(*run, "--frames", options->frames,
		[](const std::string& text) { return ParsePositiveCount("--frames", text); },
		"number of Draw calls (default 240 when writing a file, until input on a display)")
		->type_name("N");
	AddOutOption(*run, options->common,
		"FILE.gif (an animated GIF), FILE.mp4 (H.264), FILE.webm (VP9), DIR/ (frame-00000.png, ... one per "
		"Draw) or none (default: on a display, show it; else NAME.gif in the current folder)");
	AddParsedOption(*run, "--quality", options->quality, [](const std::string& text) { return text; }, QualityHelp())
		->type_name("N");
	AddDisplayOptions(*run, options->display);
	AddParsedOption(*run, "--delay", options->delay, ParseDelay,
		"at least this long between frames, in microseconds, for a slower frame rate (default 0: one "
		"frame per tick of the add-on, never faster)")
		->type_name("MICROSECONDS");
	run->add_flag("--fps", options->fps,
		"show the frames per second in a corner of the screen on a display, and print them when the "
		"run ends");
	AddParsedOption(*run, "--duration", options->duration, ParseDuration,
		"pictures from a folder: start again on another one after this long (default 120)")
		->type_name("SECONDS");
	AddParsedOption(*run, "--monitor", options->monitor, ParseMonitor,
		"only this monitor: 0, 1, ... (numbered as xrandr or the Wayland compositor lists them), "
		"primary, or its name (HDMI-A-1); default: every monitor")
		->type_name("N");
	run->add_flag("--hack", options->hack,
		"run as an xscreensaver hack (what qk-quaver does): xscreensaver's image settings choose the "
		"picture, and no settings file is read");
	run->callback([options]() { Run(*options); });
}

namespace {

const bigtime_t kDefaultDuration = bigtime_t(120) * 1000000;
// The window an xscreensaver hack opens when it is started by hand.
const Size kHackWindowSize = {1280, 720};

// A hack started by hand, placed nowhere and writing no file, opens a window
// of its own as xscreensaver's hacks do; --fullscreen and --root still place
// it, and under xscreensaver, which gives --root, it draws into its window.
RunOptions AsStartedByHand(const RunOptions& options)
{
	const DisplayOptions& display = options.display;
	RunOptions byHand = options;
	if (options.hack && !display.window && !display.fullScreen && !display.root && !display.windowId
		&& !options.common.out) {
		byHand.display.window = true;
		byHand.display.windowSize = kHackWindowSize;
	}
	return byHand;
}

// Whether the run is an xscreensaver hack's: qk-quaver's (--hack), or one
// into the window xscreensaver hands to its hacks (XSCREENSAVER_WINDOW) or
// into any window named by --window-id.
bool IsHack(const RunOptions& options, const DisplayPlan& display)
{
	return options.hack || options.display.windowId
		|| (display.show && display.target.kind == DisplayTarget::kExistingWindow && display.target.windowId != 0);
}

// The part of the screen --monitor names.
ScreenArea ChosenMonitor(const MonitorChoice& choice, const DisplayPlan& display)
{
	if (display.show && display.target.kind == DisplayTarget::kExistingWindow && display.target.windowId != 0)
		FailBadInput("--monitor: only for a run over the screen, in a window of its own or into the root window");
	const std::string given = "--monitor " + QuotedText(choice.text);
	DisplayBackend* backend = ChooseBackend({});
	if (backend == nullptr)
		FailBadInput(given + ": needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
	backend->Open();
	const std::vector<Monitor> monitors = backend->Monitors();
	if (monitors.empty())
		FailBadInput(given + ": " + backend->WhyNoMonitors());
	if (choice.primary)
		return AreaOf(monitors[PrimaryMonitorIndex(monitors)]);
	if (!choice.name.empty()) {
		std::string names;
		for (const Monitor& monitor : monitors) {
			if (monitor.name == choice.name)
				return AreaOf(monitor);
			names += (names.empty() ? "" : ", ") + QuotedText(monitor.name);
		}
		FailBadInput(given + ": the " + backend->Name() + " display has no monitor of that name (" + names + ")");
	}
	if (choice.number >= monitors.size())
		FailBadInput("--monitor " + std::to_string(choice.number) + ": the display has "
			+ std::to_string(monitors.size()) + " monitor" + (monitors.size() == 1 ? " (0)" : "s (0 to "
			+ std::to_string(monitors.size() - 1) + ")"));
	return AreaOf(monitors[choice.number]);
}

// The size a picture from a file or a folder is scaled to fit: --size, else
// --window=WxH, else the monitor over which the run shows; none for a file
// without --size (and under Wayland), which keeps the picture's own size. A
// window of no given size takes the picture's size, at most the monitor's.
// An existing window's own size is taken later, from the window.
void FitPictures(const RunOptions& options, const CommandSetup& setup, ScreenShape& shape)
{
	const DisplayPlan& display = setup.Plan();
	if (!display.show || options.common.size || display.windowSize.width > 0) {
		shape.fitInto = display.show ? std::optional<Size>(setup.ViewSize()) : options.common.size;
		return;
	}
	std::optional<ScreenArea> monitor = shape.monitor;
	DisplayBackend* backend = ChosenBackend();
	const std::vector<Monitor> monitors = !monitor && backend ? backend->Monitors() : std::vector<Monitor>();
	if (!monitors.empty())
		monitor = AreaOf(monitors[PrimaryMonitorIndex(monitors)]);
	if (monitor && display.target.kind != DisplayTarget::kExistingWindow)
		shape.fitInto = Size{monitor->width, monitor->height};
	shape.boundOnly = display.target.kind == DisplayTarget::kWindow;
}

// A hack shows what xscreensaver's image settings allow: the screen, a
// picture from the folder or the test card, filling what it shows on.
void ChooseHackScreen(RunPlan& plan)
{
	const std::optional<ScreenChoice> chosen = HackScreen(ReadImageChoices(ImageResources()));
	if (!chosen)
		return;
	plan.screen = *chosen;
	plan.screenGiven = true;
	plan.shape.testCardSize = plan.shape.fitInto.value_or(plan.shape.testCardSize);
}

// What the run shows and where, from its options and the display's plan:
// without --screen, the real screen on a display (the test card in a window
// of our own), or a hack's choice; without --out and a display, NAME.gif.
RunPlan PlanRun(const RunOptions& options, const CommandSetup& setup, bool hack, bool* outByDefault)
{
	const DisplayPlan& display = setup.Plan();
	RunPlan plan;
	plan.screenGiven = options.screen.has_value();
	plan.screen = options.screen ? *options.screen
		: display.show && display.target.kind == DisplayTarget::kWindow && !hack
		? ScreenChoice{ScreenChoice::kTestCard, ""}
		: DisplayThere() ? ScreenChoice{ScreenChoice::kX11, ""}
						: ScreenChoice{ScreenChoice::kTestCard, ""};
	plan.colorSpace = options.colorSpace;
	plan.display = display;
	std::optional<ScreenArea> monitor;
	if (options.monitor)
		monitor = ChosenMonitor(*options.monitor, display);
	plan.display.target.monitor = monitor;
	plan.shape.testCardSize = setup.ViewSize();
	plan.shape.monitor = monitor;
	plan.shape.display = ChooseBackend({});
	if (display.show)
		plan.shape.shownIn = display.target.kind == DisplayTarget::kExistingWindow ? display.target.windowId : 0;
	FitPictures(options, setup, plan.shape);
	// A hack in a window shows the desktop scaled into it, as a picture.
	plan.shape.fitScreen = hack && display.show && display.target.kind == DisplayTarget::kWindow;
	if (hack && !options.screen)
		ChooseHackScreen(plan);
	plan.uncover = options.display.windowId.has_value();
	*outByDefault = !display.show && !options.common.out;
	if (!display.show)
		plan.output = WithQuality(options.common.out ? ParseRunOutput(*options.common.out)
			: RunOutput{RunOutput::kGif, setup.AddonName() + ".gif"}, options.quality);
	else if (options.quality)
		FailBadInput("--quality " + QuotedText(*options.quality) + ": sets a video's quality; give --out "
			"FILE.mp4 or FILE.webm");
	return plan;
}

std::vector<std::string> MonitorNames(DisplayBackend& backend)
{
	std::vector<std::string> names;
	for (const Monitor& monitor : backend.Monitors())
		names.push_back(monitor.name);
	return names;
}

// Without --monitor, a run over the screen or into the root window of an X
// display with several monitors is one run per monitor, the parts of the
// screen no monitor shows black meanwhile; over a display whose monitors
// come and go (Wayland's outputs) always, one run an output by its name,
// following them. False when the run is one.
bool RanOnEveryMonitor(const RunOptions& options, const DisplayPlan& display)
{
	const bool root = display.target.kind == DisplayTarget::kExistingWindow && display.target.windowId == 0;
	DisplayBackend* backend = ChosenBackend();
	if (options.monitor || !display.show || backend == nullptr
		|| (display.target.kind != DisplayTarget::kFullScreen && !root))
		return false;
	const std::vector<Monitor> monitors = backend->Monitors();
	int status = kExitSuccess;
	if (backend->MonitorsComeAndGo()) {
		MonitorFollow follow;
		follow.changed = [backend](bool settle) { return backend->MonitorsChanged(settle); };
		follow.names = [backend]() { return MonitorNames(*backend); };
		backend->MonitorsChanged(false);
		status = RunOnEveryMonitor(OwnCommandLine(), MonitorNames(*backend), &follow);
		if (status != kExitSuccess)
			FailSaid(status);
		return true;
	}
	if (monitors.size() < 2)
		return false;
	const std::unique_ptr<BackendHold> cover = backend->CoverUncovered(monitors, root);
	std::vector<std::string> numbers;
	for (size_t i = 0; i < monitors.size(); i++)
		numbers.push_back(std::to_string(i));
	status = RunOnEveryMonitor(OwnCommandLine(), numbers);
	if (status != kExitSuccess)
		FailSaid(status);
	return true;
}

// Says what a run that ended well did.
void Report(const RunPlan& plan, bool outByDefault, const LoopResult& result)
{
	if (outByDefault)
		SayLine("wrote " + std::to_string(result.framesDrawn) + " frames to "
			+ QuotedName(FullPath(plan.output->path)));
	WriteRateLine();
	// For a benchmark, which times a run without --fps.
	if (EnvSet("SAVERHOST_NOTE_FIRST_FRAME"))
		std::fprintf(stderr, "saverhost: note: %.2f frames per second (%d frames)\n", result.FramesPerSecond(),
			static_cast<int>(result.framesDrawn));
}

}  // namespace

void Run(const RunOptions& given)
{
	// Everything the user gave is checked before the add-on is loaded.
	if (given.common.size && given.screen && given.screen->kind == ScreenChoice::kX11)
		FailBadInput("--size " + SizeText(*given.common.size) + ": sets the size of the test card or of a "
			"picture; --screen x11 has the screen's size");
	const RunOptions options = AsStartedByHand(given);
	CommandSetup setup(options.common, options.display, "run", "", DisplayTarget::kFullScreen, kDefaultScreenSize);
	if (RanOnEveryMonitor(options, setup.Plan()))
		return;
	// --fps's line ends every run, one a stop signal ends too.
	if (options.fps)
		ExpectRateLine();
	const bool hack = IsHack(options, setup.Plan());
	bool outByDefault = false;
	const RunPlan plan = PlanRun(options, setup, hack, &outByDefault);
	RunPace pace;
	pace.frames = options.frames.value_or(setup.Plan().show ? 0 : kDefaultFileFrames);
	pace.delay = options.delay;
	// Only a display shows the rate, and only there a picture's time runs.
	pace.drawFps = options.fps && setup.Plan().show;
	if (setup.Plan().show && plan.screen.kind == ScreenChoice::kFolder)
		pace.duration = options.duration.value_or(kDefaultDuration);
	FpsFonts fonts(pace.drawFps);
	// A window of our own is needed only after the screen is read.
	std::unique_ptr<BackendHold> windows;
	if (setup.Plan().show && setup.Plan().target.kind != DisplayTarget::kExistingWindow)
		windows = ChosenBackend()->PrepareWindows();
	// A hack's command line is the whole truth: xscreensaver's dialog leaves
	// out what is the default.
	if (hack && !options.common.settings)
		setup.TakeCommandLineSettings();
	else
		setup.ReadSettings(true);

	RunSession session(plan);
	BScreenSaver& saver = setup.LoadSaver();
	const LoopResult result = session.Draw(saver, pace, fonts, setup.AddonName());
	session.Finish();
	setup.Release();
	if (StopSignal() != 0)
		return;
	if (DisplayLost())
		FailDisplay(DisplayLossLine());
	fonts.Finish();
	Report(plan, outByDefault, result);
}

}  // namespace saverhost
