// SPDX-License-Identifier: MIT
// Before Xlib, whose Status macro would clash with Failure::Status.
#include "core/Failure.h"

#include "x11/X11Window.h"

#include "core/Environment.h"
#include "core/Quoting.h"
#include "sdl/SdlWindowCore.h"
#include "signals/StopSignals.h"
#include "x11/ConnectionWait.h"
#include "x11/DisplayConnection.h"
#include "x11/ErrorTrap.h"
#include "x11/Monitors.h"
#include "x11/WindowManager.h"
#include "x11/X11Presenter.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace saverhost {

namespace {

// A window of our own on X11, full screen or ordinary, that shows pictures of
// one size: SDL opens it and hands its input on, and the pictures go to it
// through X11Presenter (shared memory) on a connection of our own; with
// SAVERHOST_PRESENT=texture through an SDL texture instead.
class X11Window : public OwnWindow {
public:
	// Opens the window hidden; a Failure (the display's) when it cannot be
	// drawn on, with nothing left behind. Memory in the placement is shown
	// from when the server has attached it (see X11Presenter::Open's reuse).
	explicit X11Window(const WindowPlacement& placement);
	~X11Window() override;
	X11Window(const X11Window&) = delete;
	X11Window& operator=(const X11Window&) = delete;

	void Show() override { fWindow->Show(fFullScreen); }
	void Hide() override { fWindow->Hide(); }
	bool FullScreen() const override { return fFullScreen; }
	bool Present(const BBitmap& picture) override;
	// Pixels the server reads straight (see X11Presenter::MakeSharedRaster).
	std::unique_ptr<BBitmap> MakeSharedPicture(color_space space) override;
	void AwaitPicture(int32 endRow) override;
	std::optional<ScreenPoint> PointerOnScreen() override { return fWindow->PointerOnScreen(); }
	void PollEvents(const std::function<void(const WindowEvent&)>& handle, int timeoutMs = 0) override;
	// While DPMS says the monitors are off, or the window is covered whole.
	bool Unseen() override;
	bool WaitForEvent(std::chrono::steady_clock::time_point until) override;

private:
	void Open(const WindowPlacement& placement);
	SdlWindowShape Shape(const WindowPlacement& placement) const;
	void Release();
	// Whether another program destroyed the window.
	bool Gone();

	Size fSize;
	bool fFullScreen = false;
	bool fTexture = false;
	Display* fDisplay = nullptr;     // ours, that the pictures go through
	Display* fSdlDisplay = nullptr;  // SDL's own
	Window fXWindow = 0;
	bool fGone = false;
	bool fGoneTold = false;
	bool fObscured = false;
	bool fDpms = false;     // the server has DPMS
	bool fPowerOff = false; // as DPMS said when last asked
	std::chrono::steady_clock::time_point fPowerAsked;
	std::unique_ptr<SdlVideo> fVideo;
	std::unique_ptr<SdlWindowCore> fWindow;
	X11Presenter fPresenter;
};

X11Window::X11Window(const WindowPlacement& placement) : fSize(placement.size), fFullScreen(placement.fullScreen)
{
	// A failed open leaves nothing behind: no destructor runs for it.
	try {
		Open(placement);
	} catch (...) {
		Release();
		throw;
	}
}

X11Window::~X11Window()
{
	Release();
}

void X11Window::Open(const WindowPlacement& placement)
{
	KeepBrokenConnectionsFromKilling();
	const std::string present = EnvValue("SAVERHOST_PRESENT");
	fTexture = present == "texture";
	SdlVideoSettings settings;
	settings.driver = "x11";
	// The texture goes to the window through SDL's own software renderer:
	// the GL one brings a driver that crashes when the server goes away
	// while it starts (the user's SDL_RENDER_DRIVER still wins).
	settings.softwareRenderer = true;
	if (!fTexture) {
		// Our own connection, so that nothing we do disturbs SDL's; and the
		// window gets the screen's own visual.
		fDisplay = XOpenDisplay(nullptr);
		WatchDisplay(fDisplay);
		if (fDisplay != nullptr)
			settings.x11VisualId = std::to_string(XVisualIDFromVisual(DefaultVisual(fDisplay, DefaultScreen(fDisplay))));
	}
	fVideo = std::make_unique<SdlVideo>(settings);
	fWindow = std::make_unique<SdlWindowCore>(Shape(placement));
	// SDL's own connection too: its server going away ends the run, and
	// its errors about a window that is not there mean ours was destroyed.
	const std::optional<SdlNativeWindow> native = fWindow->Native();
	if (native) {
		fSdlDisplay = static_cast<Display*>(native->x11Display);
		fXWindow = native->x11Window;
		WatchDisplay(fSdlDisplay, false);
		WatchWindowErrors(fSdlDisplay);
	}
	if (fDisplay == nullptr || !native) {
		CloseOwnConnection(&fDisplay);
		fWindow->MakeRenderer(fSize);
		return;
	}
	{
		// To hear of its end at once, on our own connection.
		ErrorTrap trap(fDisplay);
		// And to hear whether it is covered whole.
		XSelectInput(fDisplay, fXWindow, StructureNotifyMask | VisibilityChangeMask);
		int event, error;
		fDpms = DPMSQueryExtension(fDisplay, &event, &error) && DPMSCapable(fDisplay);
	}
	try {
		fPresenter.Open(fDisplay, fXWindow, fSize.width, fSize.height,
			std::dynamic_pointer_cast<ShmSegment>(placement.memory));
	} catch (const Failure& failure) {
		FailDisplay(std::string("cannot show it here: ") + failure.what() + "; try --out FILE");
	}
}

// Where the window goes. Full screen: over the monitor given (an X monitor
// that SDL may not know of, such as a RandR monitor that is no output of its
// own), else over SDL's display at the origin. An ordinary window: in the
// middle of the monitor given, or of the one under the pointer.
SdlWindowShape X11Window::Shape(const WindowPlacement& placement) const
{
	SdlWindowShape shape;
	shape.title = placement.title;
	shape.width = fSize.width;
	shape.height = fSize.height;
	std::optional<ScreenArea> monitor = placement.monitor;
	if (!monitor && !fFullScreen && fDisplay != nullptr)
		monitor = AreaOf(MonitorAtPointer(fDisplay));
	if (fFullScreen && monitor) {
		shape.x = monitor->x, shape.y = monitor->y;
		shape.width = monitor->width, shape.height = monitor->height;
	} else if (fFullScreen) {
		if (std::optional<ScreenArea> display = fVideo->DisplayAt(placement.originX, placement.originY)) {
			shape.x = display->x, shape.y = display->y;
			shape.width = display->width, shape.height = display->height;
		}
	} else if (monitor) {
		shape.x = monitor->x + std::max(0, (monitor->width - fSize.width) / 2);
		shape.y = monitor->y + std::max(0, (monitor->height - fSize.height) / 2);
	}
	if (!fFullScreen)
		return shape;
	const std::optional<ScreenArea> sdlDisplay = fVideo->DisplayAt(shape.x.value_or(0) + shape.width / 2,
		shape.y.value_or(0) + shape.height / 2);
	const bool sdlKnowsIt = sdlDisplay && sdlDisplay->x == shape.x.value_or(0) && sdlDisplay->y == shape.y.value_or(0)
		&& sdlDisplay->width == shape.width && sdlDisplay->height == shape.height;
	if (fDisplay != nullptr && !HasWindowManager(fDisplay))
		// Asked to go full screen, SDL waits for a window manager's answer
		// that no one will give. Without one, a window without borders over
		// the monitor is full screen already; SDL gives it the keyboard.
		shape.kind = SdlWindowShape::kOverrideRedirect;
	else if (placement.monitor && !sdlKnowsIt)
		// SDL would cover the display it knows, larger than the monitor.
		shape.kind = SdlWindowShape::kBorderlessOnTop;
	else
		shape.kind = SdlWindowShape::kFullScreen;
	return shape;
}

void X11Window::Release()
{
	fPresenter.Close();
	CloseOwnConnection(&fDisplay);
	// A window another program destroyed is not taken back whole by SDL's
	// X input code: its end is left to the process's.
	if (fGone || StopRequested()) {
		if (fWindow)
			fWindow->Abandon();
		if (fVideo)
			fVideo->Abandon();
	}
	fWindow.reset();
	// SDL puts back the handler it found before it closes its connection:
	// the errors of a window another program destroyed come here first.
	if (fSdlDisplay != nullptr && !fGone && !StopRequested())
		XSync(fSdlDisplay, False);
	fVideo.reset();
	if (fSdlDisplay != nullptr) {
		ForgetWindowErrors(fSdlDisplay);
		ForgetClosedDisplay(fSdlDisplay);
	}
	fSdlDisplay = nullptr;
}

bool X11Window::Present(const BBitmap& picture)
{
	const Size window = fWindow->WindowSize();
	// A picture of another size than the monitor sits in its middle.
	const int x = (window.width - kits::WidthOf(picture)) / 2;
	const int y = (window.height - kits::HeightOf(picture)) / 2;
	if (!fWindow->HasRenderer())
		return fPresenter.Present(picture, std::max(x, 0), std::max(y, 0));
	return fWindow->PresentTexture(picture, {x, y, fSize.width, fSize.height});
}

std::unique_ptr<BBitmap> X11Window::MakeSharedPicture(color_space space)
{
	if (fWindow->HasRenderer() || fPresenter.Width() != fSize.width || fPresenter.Height() != fSize.height)
		return nullptr;
	return fPresenter.MakeSharedRaster(space);
}

void X11Window::AwaitPicture(int32 endRow)
{
	if (!fWindow->HasRenderer())
		fPresenter.AwaitRows(endRow);
}

void X11Window::PollEvents(const std::function<void(const WindowEvent&)>& handle, int timeoutMs)
{
	fWindow->PollEvents(handle, timeoutMs);
	// Destroyed by another program (xdotool windowclose, say): closed, as
	// far as whoever shows it is concerned.
	if (Gone()) {
		if (!fGoneTold)
			SayLine("the window was destroyed by another program");
		fGoneTold = true;
		WindowEvent closed{};
		closed.kind = WindowEvent::kClosed;
		handle(closed);
	}
}

// One poll on SDL's connection and ours: SDL's events are its pump's, ours
// the presenter's completions (taken as they come) or our window's end.
bool X11Window::WaitForEvent(std::chrono::steady_clock::time_point until)
{
	if (fSdlDisplay == nullptr)
		return OwnWindow::WaitForEvent(until);
	return WaitForConnections(
		fDisplay,
		[this](const XEvent& event) {
			if (fPresenter.TakeEvent(event))
				return true;
			// Nothing but our window's own events is read here: any other
			// (a keyboard mapping's change, sent to every client) goes.
			const bool ours = event.xany.window == fXWindow
				&& (event.type == DestroyNotify || event.type == UnmapNotify || event.type == MapNotify
					|| event.type == ConfigureNotify || event.type == ReparentNotify || event.type == GravityNotify
					|| event.type == CirculateNotify || event.type == VisibilityNotify);
			return !ours;
		},
		fSdlDisplay, until);
}

bool X11Window::Gone()
{
	if (fGone || DisplayLost())
		return fGone;
	XEvent event;
	while (fDisplay != nullptr && fXWindow != 0
		&& XCheckWindowEvent(fDisplay, fXWindow, StructureNotifyMask | VisibilityChangeMask, &event)) {
		fGone = fGone || event.type == DestroyNotify;
		if (event.type == VisibilityNotify)
			fObscured = event.xvisibility.state == VisibilityFullyObscured;
	}
	fGone = fGone || WindowErrorSeen();
	return fGone;
}

bool X11Window::Unseen()
{
	if (fDisplay == nullptr || fGone || DisplayLost())
		return false;
	// DPMS asked a few times a second, not at every frame.
	const auto now = std::chrono::steady_clock::now();
	if (fDpms && now - fPowerAsked > std::chrono::milliseconds(200)) {
		fPowerAsked = now;
		CARD16 level = DPMSModeOn;
		BOOL enabled = False;
		ErrorTrap trap(fDisplay);
		fPowerOff = DPMSInfo(fDisplay, &level, &enabled) && enabled && level != DPMSModeOn;
	}
	// Reads the window's events, its visibility among them.
	Gone();
	return fPowerOff || fObscured;
}

}  // namespace

std::unique_ptr<OwnWindow> OpenX11Window(const WindowPlacement& placement)
{
	return std::make_unique<X11Window>(placement);
}

}  // namespace saverhost
