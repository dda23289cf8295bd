#include "outputs/display/DisplaySinks.h"

#include "core/Environment.h"
#include "core/Failure.h"
#include "core/StopSignals.h"
#include "x11/DisplayConnection.h"
#include "sdl/SdlWindow.h"
#include "x11/X11Presenter.h"
#include "x11/ErrorTrap.h"
#include "x11/PixelFormats.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <thread>

namespace saverhost {

namespace {

using Clock = std::chrono::steady_clock;

// How long a wait for the next tick sleeps before it looks at events again.
const auto kEventSlice = std::chrono::milliseconds(5);

// With SAVERHOST_NOTE_FIRST_FRAME set, the moment the first frame is on
// screen (the server has drawn it) goes to standard error, on the
// CLOCK_REALTIME scale, so that a benchmark can time start-up from exec.
void NoteFirstFrame(int32 frame)
{
	if (frame != 0 || !EnvSet("SAVERHOST_NOTE_FIRST_FRAME"))
		return;
	timespec now;
	clock_gettime(CLOCK_REALTIME, &now);
	std::fprintf(stderr, "saverhost: note: first frame on screen at %lld ns\n",
		static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
}

// Waits until the deadline, looking at events every few milliseconds, and
// returns early once the run is to end.
template <typename Pump>
void WaitWithEvents(Clock::time_point deadline, const RunEnding& ending, Pump pump)
{
	for (;;) {
		pump();
		if (ending.Ended())
			return;
		Clock::time_point now = Clock::now();
		if (now >= deadline)
			return;
		std::this_thread::sleep_until(std::min(deadline, now + kEventSlice));
	}
}

// A window of our own: full screen, ended like a screen saver, or an
// ordinary window.
class SdlWindowSink : public DisplaySink {
public:
	SdlWindowSink(const DisplayTarget& target, Size screenSize, std::shared_ptr<ShmSegment> memory)
		: fSize(screenSize),
		  fEnding(target.kind == DisplayTarget::kFullScreen ? RunEnding::kScreenSaver
			: RunEnding::kWindow),
		  fWindow(Placement(target, screenSize, std::move(memory)))
	{
	}

	Size ViewSize() const override { return fSize; }

	std::unique_ptr<BBitmap> MakeRaster(BRect bounds, color_space space) override
	{
		std::unique_ptr<BBitmap> raster;
		if (bounds.IntegerWidth() + 1 == fSize.width && bounds.IntegerHeight() + 1 == fSize.height)
			raster = fWindow.MakeSharedPicture(space);
		return raster ? std::move(raster) : DisplaySink::MakeRaster(bounds, space);
	}

	void BeforeDraw() override { fWindow.AwaitPicture(); }

	bool Begin(const BBitmap&, bigtime_t, std::string*) override
	{
		if (fEnding.Ended())
			return true;
		fWindow.Show();
		if (fWindow.FullScreen()) {
			int x, y;
			SDL_GetGlobalMouseState(&x, &y);
			fEnding.PointerAt(x, y);
		}
		return true;
	}

	bool Put(const BBitmap& raster, int32 frame, std::string* error) override
	{
		fLast = &raster;
		if (!fWindow.Present(raster)) {
			*error = "the window is gone";
			return false;
		}
		NoteFirstFrame(frame);
		return true;
	}

	bool Finish(std::string*) override
	{
		fLast = nullptr;
		fWindow.Hide();
		return true;
	}

	bool EndRequested() override
	{
		Pump();
		return fEnding.Ended();
	}

	void WaitUntil(Clock::time_point deadline) override
	{
		WaitWithEvents(deadline, fEnding, [this]() { Pump(); });
	}

private:
	static SdlWindow::Placement Placement(const DisplayTarget& target, Size size,
		std::shared_ptr<ShmSegment> memory)
	{
		SdlWindow::Placement placement;
		placement.memory = std::move(memory);
		placement.title = target.title;
		placement.size = size;
		placement.fullScreen = target.kind == DisplayTarget::kFullScreen;
		placement.originX = target.originX;
		placement.originY = target.originY;
		return placement;
	}

	void Pump()
	{
		bool exposed = false;
		fWindow.PollEvents([&](const SDL_Event& event) {
			switch (event.type) {
				case SDL_QUIT:
					fEnding.WindowClosed();
					break;
				case SDL_KEYDOWN:
					fEnding.Key();
					break;
				case SDL_MOUSEBUTTONDOWN:
					fEnding.Click();
					break;
				case SDL_MOUSEMOTION: {
					int x, y;
					SDL_GetGlobalMouseState(&x, &y);
					fEnding.PointerAt(x, y);
					break;
				}
				case SDL_WINDOWEVENT:
					if (event.window.event == SDL_WINDOWEVENT_CLOSE)
						fEnding.WindowClosed();
					else if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
						exposed = true;
					break;
				default:
					break;
			}
		});
		// With a long tick the last frame must come back by itself.
		if (exposed && fLast != nullptr && !fEnding.Ended())
			fWindow.Present(*fLast);
	}

	Size fSize;
	RunEnding fEnding;
	SdlWindow fWindow;
	const BBitmap* fLast = nullptr;
};

// A window that someone else made and owns, such as the one xscreensaver
// hands to a hack, or the root: drawn in with plain Xlib, its input left to
// its owner. The run follows the window's size.
class ExistingWindowSink : public DisplaySink {
public:
	explicit ExistingWindowSink(const DisplayTarget& target) : fEnding(RunEnding::kForeignWindow)
	{
		// The command's own connection, kept open after the run.
		fDisplay = RequireDisplay();
		fWindow = target.windowId != 0 ? target.windowId : DefaultRootWindow(fDisplay);
		XWindowAttributes attributes;
		{
			ErrorTrap trap(fDisplay);
			if (!XGetWindowAttributes(fDisplay, fWindow, &attributes) || trap.Caught())
				FailBadInput("window " + std::to_string(fWindow) + ": no such X window");
			// Only to hear of its size and its end; input stays with its owner.
			XSelectInput(fDisplay, fWindow, StructureNotifyMask);
		}
		fSize = {attributes.width, attributes.height};
		const int bitsPerPixel = BitsPerPixelOfDepth(fDisplay, attributes.depth);
		if (std::optional<std::string> why
			= X11Presenter::CannotDrawOn(attributes.visual, attributes.depth, bitsPerPixel))
			FailAddon("cannot show the run here: " + *why);
	}

	~ExistingWindowSink() override
	{
		fPresenter.Close();
		// Not to hear of the window any more on the connection that stays.
		if (!DisplayLost()) {
			ErrorTrap trap(fDisplay);
			XSelectInput(fDisplay, fWindow, NoEventMask);
		}
	}

	Size ViewSize() const override { return fSize; }
	bool Resized() const override { return fResized; }

	std::unique_ptr<BBitmap> MakeRaster(BRect bounds, color_space space) override
	{
		// Opened here already, so that the view can draw into its image.
		fPresenter.Open(fDisplay, fWindow, bounds.IntegerWidth() + 1, bounds.IntegerHeight() + 1,
			std::move(fOffered));
		std::unique_ptr<BBitmap> raster = fPresenter.MakeSharedRaster(space);
		return raster ? std::move(raster) : DisplaySink::MakeRaster(bounds, space);
	}

	void BeforeDraw() override { fPresenter.AwaitImage(); }

	void OfferPictureMemory(std::shared_ptr<ShmSegment> memory) override
	{
		fOffered = std::move(memory);
	}

	bool Begin(const BBitmap& raster, bigtime_t, std::string*) override
	{
		fResized = false;
		if (!fPresenter.IsOpen() || fPresenter.Width() != kits::WidthOf(raster)
			|| fPresenter.Height() != kits::HeightOf(raster))
			fPresenter.Open(fDisplay, fWindow, kits::WidthOf(raster), kits::HeightOf(raster));
		return true;
	}

	bool Put(const BBitmap& raster, int32 frame, std::string*) override
	{
		// A window that went away ends the run; its owner took it back.
		if (!fPresenter.Present(raster, 0, 0))
			fEnding.WindowClosed();
		else
			NoteFirstFrame(frame);
		return true;
	}

	bool Finish(std::string*) override
	{
		fPresenter.Close();
		return true;
	}

	bool EndRequested() override
	{
		Pump();
		return fEnding.Ended() || fResized;
	}

	void WaitUntil(Clock::time_point deadline) override
	{
		WaitWithEvents(deadline, fEnding, [this]() { Pump(); });
	}

private:
	void Pump()
	{
		while (XPending(fDisplay) > 0) {
			XEvent event;
			XNextEvent(fDisplay, &event);
			if (fPresenter.TakeEvent(event))
				continue;
			if (event.type == DestroyNotify && event.xdestroywindow.window == fWindow)
				fEnding.WindowClosed();
			else if (event.type == ConfigureNotify && event.xconfigure.window == fWindow
				&& (event.xconfigure.width != fSize.width || event.xconfigure.height != fSize.height)) {
				fSize = {event.xconfigure.width, event.xconfigure.height};
				fResized = true;
			}
		}
	}

	RunEnding fEnding;
	Display* fDisplay = NULL;
	Window fWindow = 0;
	Size fSize = {0, 0};
	bool fResized = false;
	std::shared_ptr<ShmSegment> fOffered;
	X11Presenter fPresenter;
};

}  // namespace

bool HaveX11Display()
{
	return EnvSet("DISPLAY");
}

bool HaveDisplay()
{
	return HaveX11Display() || EnvSet("WAYLAND_DISPLAY");
}

std::unique_ptr<DisplaySink> MakeDisplaySink(const DisplayTarget& target, Size screenSize,
	std::shared_ptr<ShmSegment> pictureMemory)
{
	if (target.kind == DisplayTarget::kExistingWindow)
		return std::make_unique<ExistingWindowSink>(target);
	if (target.kind != DisplayTarget::kFullScreen)
		pictureMemory.reset();
	return std::make_unique<SdlWindowSink>(target, screenSize, std::move(pictureMemory));
}

}  // namespace saverhost
