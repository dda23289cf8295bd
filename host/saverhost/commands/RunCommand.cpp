// SPDX-License-Identifier: MIT
#include "commands/RunCommand.h"

#include "commands/CommandSetup.h"
#include "commands/OptionValues.h"
#include "core/Environment.h"
#include "core/Failure.h"
#include "core/StopSignals.h"
#include "run/FpsFonts.h"
#include "run/RunSession.h"
#include "sdl/SdlLibrary.h"
#include "x11/DisplayState.h"

#include <cstdio>
#include <optional>

namespace saverhost {

namespace {

const Size kDefaultScreenSize = {1280, 720};
const int32 kDefaultFileFrames = 240;

}  // namespace

void AddRunCommand(CLI::App& app)
{
	auto options = std::make_shared<RunOptions>();
	CLI::App* run = app.add_subcommand("run", "full run: a snapshot of the main screen, animated");
	AddAddonArgument(*run, options->common);
	AddSettingsOptions(*run, options->common, "put KEY as an int32 into the settings for this run only (repeatable)");
	AddParsedOption(*run, "--screen", options->screen, ParseScreen,
		"the main screen: x11 (the real screen; the default on a display), testcard (built in; "
		"the default in a window and without a display) or an image file (PNG)")
		->type_name("SOURCE");
	AddSizeOption(*run, options->common, "size of the test card screen", kDefaultScreenSize);
	AddParsedOption(*run, "--color-space", options->colorSpace, ParseColorSpace,
		"rgb32 (default; x11: the display's own), rgb16, rgb15, cmap8, or rgb24/gray8 (which "
		"the add-on refuses)")
		->type_name("NAME");
	AddParsedOption(*run, "--frames", options->frames,
		[](const std::string& text) { return ParsePositiveCount("--frames", text); },
		"number of Draw calls (default 240 when writing a file, until input on a display)")
		->type_name("N");
	AddOutOption(*run, options->common,
		"FILE.gif (an animated GIF), DIR/ (frame-00000.png, ... one per Draw) or none "
		"(default: on a display, show it; else NAME.gif in the current folder)");
	AddDisplayOptions(*run, options->display);
	AddParsedOption(*run, "--delay", options->delay, ParseDelay,
		"at least this long between frames, in microseconds, for a slower frame rate (default 0: one "
		"frame per tick of the add-on, never faster)")
		->type_name("MICROSECONDS");
	run->add_flag("--fps", options->fps,
		"show the frames per second in a corner of the screen on a display, and print them when the "
		"run ends");
	run->callback([options]() { Run(*options); });
}

namespace {

// What the run shows and where, from its options and the display's plan:
// without --screen, the real screen on a display (the test card in a window
// of our own); without --out and a display, NAME.gif.
RunPlan PlanRun(const RunOptions& options, const CommandSetup& setup, bool* outByDefault)
{
	const DisplayPlan& display = setup.Plan();
	RunPlan plan;
	plan.screenGiven = options.screen.has_value();
	plan.screen = options.screen ? *options.screen
		: display.show && display.target.kind == DisplayTarget::kWindow ? ScreenChoice{ScreenChoice::kTestCard, ""}
		: HaveDisplay() ? ScreenChoice{ScreenChoice::kX11, ""}
						: ScreenChoice{ScreenChoice::kTestCard, ""};
	plan.colorSpace = options.colorSpace;
	plan.display = display;
	plan.viewSize = setup.ViewSize();
	plan.uncover = options.display.windowId.has_value();
	*outByDefault = !display.show && !options.common.out;
	if (!display.show)
		plan.output = options.common.out ? ParseRunOutput(*options.common.out)
			: RunOutput{RunOutput::kGif, setup.AddonName() + ".gif"};
	return plan;
}

// Says what a run that ended well did.
void Report(const RunOptions& options, const RunPlan& plan, bool outByDefault, const LoopResult& result)
{
	if (outByDefault)
		std::fprintf(stderr, "saverhost: wrote %d frames to %s\n", static_cast<int>(result.framesDrawn),
			plan.output->path.c_str());
	if (options.fps)
		std::printf("%.1f frames per second (%d frames)\n", result.FramesPerSecond(),
			static_cast<int>(result.framesDrawn));
}

}  // namespace

void Run(const RunOptions& options)
{
	// Everything the user gave is checked before the add-on is loaded.
	if (options.common.size && options.screen && options.screen->kind != ScreenChoice::kTestCard)
		FailBadInput("--size " + SizeText(*options.common.size) + ": sets the test card's size; --screen "
			+ ScreenChoiceText(*options.screen) + " has a size of its own");
	CommandSetup setup(options.common, options.display, "run", "", DisplayTarget::kFullScreen, kDefaultScreenSize);
	bool outByDefault = false;
	const RunPlan plan = PlanRun(options, setup, &outByDefault);
	RunPace pace;
	pace.frames = options.frames.value_or(setup.Plan().show ? 0 : kDefaultFileFrames);
	pace.delay = options.delay;
	// Only a display shows the rate.
	pace.drawFps = options.fps && setup.Plan().show;
	FpsFonts fonts(pace.drawFps);
	// A window of our own needs SDL only after the screen is read.
	std::optional<SdlPreload> sdl;
	if (setup.Plan().show && setup.Plan().target.kind != DisplayTarget::kExistingWindow)
		sdl.emplace();
	setup.ReadSettings(true);

	RunSession session(plan);
	BScreenSaver& saver = setup.LoadSaver();
	const LoopResult result = session.Draw(saver, pace, fonts, setup.AddonName());
	session.Finish();
	setup.Release();
	if (StopSignal() != 0)
		return;
	if (DisplayLost())
		FailDisplayLost();
	fonts.Finish();
	Report(options, plan, outByDefault, result);
}

}  // namespace saverhost
