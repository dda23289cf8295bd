// SPDX-License-Identifier: MIT
#include "core/Failure.h"

#include "x11/ExistingWindowSink.h"

#include "frames/RunEnding.h"
#include "signals/StopSignals.h"
#include "display/TickWait.h"
#include "x11/ConnectionWait.h"
#include "x11/DisplayConnection.h"
#include "x11/ErrorTrap.h"
#include "x11/ScreenFormat.h"
#include "x11/ShmSegment.h"
#include "x11/X11Presenter.h"

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>

namespace saverhost {

namespace {

// A window that someone else made and owns, such as the one xscreensaver
// hands to a hack, or the root (window 0): drawn in with plain Xlib on the
// command's own connection, its input left to its owner. The run follows
// the window's size; given a part of the root (a monitor's), it draws there
// alone. A window that is gone ends the command with a Failure (bad input),
// one that cannot be drawn on with a Failure (the add-on failed).
class ExistingWindowSink : public DisplaySink {
public:
	ExistingWindowSink(unsigned long windowId, std::optional<ScreenArea> area);
	~ExistingWindowSink() override;

	Size ViewSize() const override { return fSize; }
	bool Resized() const override { return fResized; }
	std::unique_ptr<BBitmap> MakeRaster(BRect bounds, color_space space) override;
	void BeforeDraw(int32 endRow) override { fPresenter.AwaitRows(endRow); }
	void OfferPictureMemory(std::shared_ptr<PictureMemory> memory) override;
	void Begin(const BBitmap& raster, bigtime_t tickMicros) override;
	void Put(const BBitmap& raster, int32 frame) override;
	void Finish() override { fPresenter.Close(); }
	bool EndRequested() override;
	void WaitUntil(std::chrono::steady_clock::time_point deadline) override;
	bool WindowGone() override;

private:
	void Pump();

	RunEnding fEnding;
	Display* fDisplay = nullptr;
	Window fWindow = 0;
	Size fSize = {0, 0};
	std::optional<ScreenArea> fArea;
	bool fResized = false;
	bool fGone = false;
	std::shared_ptr<ShmSegment> fOffered;
	X11Presenter fPresenter;
};

ExistingWindowSink::ExistingWindowSink(unsigned long windowId, std::optional<ScreenArea> area)
	: fEnding(RunEnding::kForeignWindow), fArea(area)
{
	// The command's own connection, kept open after the run.
	fDisplay = RequireDisplay();
	fWindow = windowId != 0 ? windowId : DefaultRootWindow(fDisplay);
	XWindowAttributes attributes;
	{
		ErrorTrap trap(fDisplay);
		if (!XGetWindowAttributes(fDisplay, fWindow, &attributes) || trap.Caught())
			FailBadInput("window " + std::to_string(fWindow) + ": no such X window");
		// Only to hear of its size and its end; input stays with its owner.
		XSelectInput(fDisplay, fWindow, StructureNotifyMask);
	}
	fSize = fArea ? Size{fArea->width, fArea->height} : Size{attributes.width, attributes.height};
	// Its depth and visual say nothing: it has no pixels.
	if (attributes.c_class == InputOnly)
		FailBadInput("window " + std::to_string(fWindow) + " is an InputOnly window: nothing can be drawn in it");
	if (std::optional<std::string> why = X11Presenter::CannotDrawOn(FormatOf(fDisplay, attributes)))
		FailDisplay("cannot show the run here: " + *why);
}

ExistingWindowSink::~ExistingWindowSink()
{
	fPresenter.Close();
	// Not to hear of the window any more on the connection that stays.
	if (!DisplayLost()) {
		ErrorTrap trap(fDisplay);
		XSelectInput(fDisplay, fWindow, NoEventMask);
	}
}

std::unique_ptr<BBitmap> ExistingWindowSink::MakeRaster(BRect bounds, color_space space)
{
	// Opened here already, so that the view can draw into its image.
	fPresenter.Open(fDisplay, fWindow, bounds.IntegerWidth() + 1, bounds.IntegerHeight() + 1, std::move(fOffered));
	std::unique_ptr<BBitmap> raster = fPresenter.MakeSharedRaster(space);
	return raster ? std::move(raster) : DisplaySink::MakeRaster(bounds, space);
}

void ExistingWindowSink::OfferPictureMemory(std::shared_ptr<PictureMemory> memory)
{
	fOffered = std::dynamic_pointer_cast<ShmSegment>(std::move(memory));
}

void ExistingWindowSink::Begin(const BBitmap& raster, bigtime_t)
{
	fResized = false;
	if (!fPresenter.IsOpen() || fPresenter.Width() != kits::WidthOf(raster)
		|| fPresenter.Height() != kits::HeightOf(raster))
		fPresenter.Open(fDisplay, fWindow, kits::WidthOf(raster), kits::HeightOf(raster));
}

void ExistingWindowSink::Put(const BBitmap& raster, int32 frame)
{
	// A window that went away ends the run; its owner took it back.
	if (!fPresenter.Present(raster, fArea ? fArea->x : 0, fArea ? fArea->y : 0))
		fEnding.WindowClosed();
	else
		NoteFirstFrame(frame);
}

bool ExistingWindowSink::EndRequested()
{
	Pump();
	return fEnding.Ended() || fResized;
}

void ExistingWindowSink::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
	// One poll until the tick or an event; the presenter's completions are
	// taken as they come, anything else is pumped.
	WaitWithEvents(
		deadline, fEnding,
		[this](auto until) {
			return WaitForConnections(
				fDisplay, [this](const XEvent& event) { return fPresenter.TakeEvent(event); }, nullptr, until);
		},
		[this]() { Pump(); });
}

bool ExistingWindowSink::WindowGone()
{
	if (DisplayLost())
		return false;
	Pump();
	if (!fGone) {
		ErrorTrap trap(fDisplay);
		XWindowAttributes attributes;
		fGone = !XGetWindowAttributes(fDisplay, fWindow, &attributes) || trap.Caught();
	}
	return fGone;
}

void ExistingWindowSink::Pump()
{
	while (XPending(fDisplay) > 0) {
		XEvent event;
		XNextEvent(fDisplay, &event);
		if (fPresenter.TakeEvent(event))
			continue;
		if (event.type == DestroyNotify && event.xdestroywindow.window == fWindow) {
			fGone = true;
			fEnding.WindowClosed();
		}
		else if (event.type == ConfigureNotify && event.xconfigure.window == fWindow && !fArea
			&& (event.xconfigure.width != fSize.width || event.xconfigure.height != fSize.height)) {
			fSize = {event.xconfigure.width, event.xconfigure.height};
			fResized = true;
		}
	}
}

}  // namespace

std::unique_ptr<DisplaySink> MakeExistingWindowSink(unsigned long windowId, std::optional<ScreenArea> area)
{
	return std::make_unique<ExistingWindowSink>(windowId, area);
}

}  // namespace saverhost
