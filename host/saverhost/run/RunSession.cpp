// SPDX-License-Identifier: MIT
#include "run/RunSession.h"

#include "core/Failure.h"
#include "core/Quoting.h"
#include "core/OutOfMemory.h"
#include "addons/SaverStop.h"
#include "core/Size.h"
#include "core/ScreenFit.h"
#include "signals/StopSignals.h"
#include "backends/BackendRegistry.h"
#include "display/FpsOverlay.h"

#include <host/MainScreen.h>
#include <host/ShownFrame.h>
#include <host/ViewTarget.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace saverhost {

namespace {

bool SameSize(Size a, Size b)
{
	return a.width == b.width && a.height == b.height;
}

}  // namespace

RunSession::RunSession(const RunPlan& plan) : fPlan(plan)
{
	Open(plan);
	fPictureSize = SizeOf(*fPicture.pixels);
	fSpace = fPicture.pixels->ColorSpace();
	kits::SetMainScreenCursor(std::move(fPicture.cursor));
}

RunSession::~RunSession() = default;

void RunSession::Open(const RunPlan& plan)
{
	const DisplayPlan& display = plan.display;
	if (display.show && display.target.kind == DisplayTarget::kExistingWindow) {
		fDisplay = MakeDisplaySink(*ChosenBackend(), display.target, {0, 0});
		// A window named on the command line (a preview pane) shows the
		// screen under it; xscreensaver's own window is left as it is.
		ScreenShape shape = plan.shape;
		shape.testCardSize = fDisplay->ViewSize();
		shape.fitInto = fDisplay->ViewSize();
		shape.boundOnly = false;
		// A monitor's part of the root is read as that monitor.
		if (plan.screenGiven || display.target.monitor)
			fPicture = MakeRunScreen(plan.screenGiven ? plan.screen : ScreenChoice{ScreenChoice::kX11, ""}, shape,
				plan.colorSpace);
		else
			fPicture = MakeWindowScreen(*ChosenBackend(), display.target.windowId, plan.colorSpace, plan.uncover, &fKept);
		fHolding = fKept ? Holding::kOnServer : Holding::kHeld;
	} else {
		fPicture = MakeRunScreen(plan.screen, plan.shape, plan.colorSpace);
		if (display.show) {
			const Size pictureSize = SizeOf(*fPicture.pixels);
			const Size screenSize = display.target.kind == DisplayTarget::kWindow && display.windowSize.width > 0
				? display.windowSize : pictureSize;
			// Over the whole screen the view takes the picture's memory once
			// the saver has its snapshot.
			fDisplay = MakeDisplaySink(*ChosenBackend(), display.target, screenSize, fPicture.origin,
				SameSize(screenSize, pictureSize) ? fPicture.memory : nullptr);
			if (display.target.kind == DisplayTarget::kFullScreen)
				fHolding = Holding::kLetGo;
		}
	}
	if (plan.output)
		fFile = MakeFileSink(*plan.output, SizeOf(*fPicture.pixels));
}

FrameSink& RunSession::Sink()
{
	return fDisplay ? static_cast<FrameSink&>(*fDisplay) : *fFile;
}

LoopResult RunSession::Draw(BScreenSaver& saver, const RunPace& pace, FpsFonts& fonts, const std::string& addonName)
{
	LoopResult result;
	try {
		for (;;) {
			result = DrawOnce(saver, pace, fonts, addonName);
			const bool resized = fDisplay && fDisplay->Resized();
			if (StopRequested() || !(resized || result.timeUp))
				return result;
			ReadAgain(fDisplay->ViewSize(), result.timeUp);
		}
	} catch (const Failure&) {
		// A window its owner destroyed ends the run as a destroy does,
		// whichever step of a start (again) at a new size met it first.
		if (!fDisplay || !fDisplay->WindowGone())
			throw;
		kits::ShowOnMainScreen(nullptr);
		result.endedByUser = true;
		return result;
	}
}

// The picture for the next start: another of the folder's once the time for
// one is up; for a preview pane that changed its size, what lies under it
// now, read as at the start (so that no band of black slides through it);
// else the same picture, made again or cut for the new size as it starts.
void RunSession::ReadAgain(Size viewSize, bool anotherPicture)
{
	ScreenShape shape = fPlan.shape;
	shape.fitInto = viewSize;
	shape.boundOnly = false;
	shape.testCardSize = viewSize;
	if (anotherPicture) {
		fPicture = MakeRunScreen(fPlan.screen, shape, fPlan.colorSpace);
	} else if (fPlan.uncover && !fPlan.screenGiven) {
		fKept.reset();
		fPicture = MakeWindowScreen(*ChosenBackend(), fPlan.display.target.windowId, fPlan.colorSpace, true, &fKept);
		fHolding = fKept ? Holding::kOnServer : Holding::kHeld;
	} else {
		return;
	}
	fPictureSize = SizeOf(*fPicture.pixels);
	kits::SetMainScreenCursor(std::move(fPicture.cursor));
}

LoopResult RunSession::DrawOnce(BScreenSaver& saver, const RunPace& pace, FpsFonts& fonts,
	const std::string& addonName)
{
	const Size viewSize = fDisplay ? fDisplay->ViewSize() : fPictureSize;
	if (fHolding == Holding::kOnServer && !fPicture.pixels)
		fPicture = fKept->Read();
	const BBitmap* shown = HandOver(viewSize);
	View view = MakeView(viewSize);
	Start(saver, view, shown, viewSize, addonName);
	if (ShowsView())
		kits::ShowOnMainScreen(view.raster.get());
	const LoopResult result = DrawFrames(saver, view, pace, fonts);
	// The view is gone before the saver and its image: views an add-on adds
	// to it run the add-on's code when they are deleted.
	view.view.reset();
	if (ShowsView())
		kits::ShowOnMainScreen(nullptr);
	return result;
}

// The picture goes to the main screen, fitted to the view; what the main
// screen shows is returned.
const BBitmap* RunSession::HandOver(Size viewSize)
{
	// A picture made for the view it fills is made again for a view of
	// another size, not cut.
	if (fPicture.pixels && fPicture.remake && !SameSize(viewSize, fPictureSize)) {
		fPicture.pixels = fPicture.remake(viewSize);
		fPicture.memory.reset();
		fPictureSize = viewSize;
	}
	// Held here no longer than the picture: it goes with the picture or with
	// the view made over it.
	std::shared_ptr<PictureMemory> memory = std::move(fPicture.memory);
	if (fHolding == Holding::kHeld && SameSize(viewSize, fPictureSize))
		kits::ShowOnMainScreen(fPicture.pixels.get());
	else if (fHolding == Holding::kHeld)
		fScreen.Set(FitScreen(*fPicture.pixels, viewSize));
	else
		fScreen.Set(FitScreen(std::move(fPicture.pixels), viewSize));
	const BBitmap* shown = kits::MainScreenPixels();
	// Once the saver has its snapshot the picture is let go, and its memory
	// can be the view's.
	if (ShowsView() && fDisplay && memory && shown != nullptr && shown->Bits() == memory->Data())
		fDisplay->OfferPictureMemory(std::move(memory));
	return shown;
}

RunSession::View RunSession::MakeView(Size viewSize)
{
	const BRect bounds(0, 0, viewSize.width - 1, viewSize.height - 1);
	View made;
	// A window of someone else's may be of any size the server takes.
	if (!WithinSizeLimits(viewSize.width, viewSize.height))
		FailBadInput("a view of " + SizeText(viewSize) + ": too many pixels (" + SizeLimitsText() + ")");
	made.raster = Sink().MakeRaster(bounds, fSpace);
	if (made.raster->InitCheck() != B_OK)
		FailBitmap("", "a view of " + SizeText(viewSize));
	made.view = std::make_unique<BView>(bounds, "saverhost", B_FOLLOW_ALL, B_WILL_DRAW);
	kits::SetViewTarget(made.view.get(), made.raster.get());
	return made;
}

// Starts the saver on the view; a start that fails ends the command, saying
// whether memory ran short.
void RunSession::Start(BScreenSaver& saver, const View& view, const BBitmap* shown, Size viewSize,
	const std::string& addonName)
{
	// A view made over the picture's memory holds the picture until the
	// saver draws into it; drawing before the snapshot is taken leaves the
	// main screen a copy of its own first.
	const bool overPicture = shown != nullptr && view.raster->Bits() == shown->Bits();
	DrawGuard guard(overPicture ? view.raster.get() : nullptr,
		[this, viewSize]() { fScreen.Set(FitScreen(*kits::MainScreenPixels(), viewSize)); });
	ForgetShortfall();
	// On a display, the saver's frame may be the image the server reads.
	std::optional<kits::ShownFrameOffer> offer;
	if (fDisplay)
		offer.emplace(view.raster.get());
	if (CallAddon("StartSaver", [&] { return saver.StartSaver(view.view.get(), false); }) == B_OK)
		return;
	// Whatever a failed start allocated is released by the stop.
	SaverStop(saver).Stop();
	// A start that failed for want of memory is not the add-on refusing.
	const std::string shortfall = TakeMemoryShortfall();
	if (!shortfall.empty())
		FailOutOfMemory("out of memory: " + QuotedName(addonName) + " could not start on " + fPicture.description + " of "
			+ SizeText(viewSize) + ": a bitmap of " + shortfall + " was asked for");
	FailAddon(QuotedName(addonName) + " refused to start on " + fPicture.description + " (StartSaver returned an error)");
}

LoopResult RunSession::DrawFrames(BScreenSaver& saver, const View& view, const RunPace& pace, FpsFonts& fonts)
{
	SaverStop stop(saver);
	FrameSink& sink = Sink();
	// On a display the frame rate shows over the picture, as hacks show it.
	std::optional<FpsOverlay> overlay;
	std::function<void(BBitmap&)> afterDraw;
	if (fDisplay && pace.drawFps) {
		// At the resolution of the monitor the run covers, as its window
		// finds it.
		const std::optional<ScreenArea>& monitor = fPlan.display.target.monitor;
		const ScreenPoint at = monitor ? ScreenPoint{monitor->x, monitor->y}
			: ScreenPoint{int32(fPicture.origin.x), int32(fPicture.origin.y)};
		overlay.emplace(*view.raster, ChosenBackend() ? ChosenBackend()->TextDpi(at) : FpsOverlay::kPlainDpi);
		afterDraw = [&overlay, &fonts](BBitmap& raster) { overlay->FrameDrawn(fonts.Drawable(), &raster); };
	}
	sink.Begin(*view.raster, std::max(saver.TickSize(), pace.delay));
	std::optional<std::chrono::steady_clock::time_point> until;
	if (pace.duration > 0)
		until = std::chrono::steady_clock::now() + std::chrono::microseconds(pace.duration);
	const LoopResult result = RunFrames({.saver = saver, .view = *view.view, .raster = *view.raster,
		.sink = sink, .frames = pace.frames, .progressLabel = "saverhost run", .shortestTick = pace.delay,
		.afterDraw = afterDraw, .until = until});
	stop.Stop();
	return result;
}

void RunSession::Finish()
{
	if (!StopRequested())
		Sink().Finish();
	Close();
}

void RunSession::Close()
{
	fFile.reset();
	fDisplay.reset();
}

}  // namespace saverhost
