// SPDX-License-Identifier: MIT
// Before Xlib, whose Status macro would clash with Failure::Status.
#include "core/Failure.h"
#include "core/Quoting.h"

#include "outputs/display/Backends.h"

#include "core/Size.h"
#include "core/StopSignals.h"
#include "core/Environment.h"
#include "sdl/SdlInput.h"
#include "sdl/SdlLibrary.h"
#include "x11/DisplayConnection.h"
#include "x11/ErrorTrap.h"
#include "x11/Monitors.h"
#include "x11/WindowManager.h"
#include "x11/X11Presenter.h"

#include <InterfaceDefs.h>
#include <host/Pixels.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace saverhost {

namespace {

// The display (monitor) that holds a point, or the first.
int DisplayAt(int x, int y)
{
	for (int i = 0; i < SDL_GetNumVideoDisplays(); i++) {
		SDL_Rect bounds;
		SDL_Point point = {x, y};
		if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&point, &bounds))
			return i;
	}
	return 0;
}

// A window of our own through SDL, full screen or ordinary, that shows
// pictures of one size. On X11 they go straight to the window through
// X11Presenter (shared memory); elsewhere, or with SAVERHOST_PRESENT=texture,
// through an SDL streaming texture in the bitmap's own format (B_CMAP8
// expanded through the palette).
class SdlWindow : public OwnWindow {
public:
	// Opens the window hidden; a Failure (exit 1) when the display cannot
	// be drawn on, with nothing left behind. Memory in the placement is shown
	// from when the server has attached it (see X11Presenter::Open's reuse).
	explicit SdlWindow(const WindowPlacement& placement);
	~SdlWindow() override;
	SdlWindow(const SdlWindow&) = delete;
	SdlWindow& operator=(const SdlWindow&) = delete;

	void Show() override;
	void Hide() override;
	bool FullScreen() const override { return fFullScreen; }
	bool Present(const BBitmap& picture) override;
	// Pixels the server reads straight (see X11Presenter::MakeSharedRaster).
	std::unique_ptr<BBitmap> MakeSharedPicture(color_space space) override;
	void AwaitPicture(int32 endRow) override;
	void PointerOnScreen(int* x, int* y) override;
	void PollEvents(const std::function<void(const WindowEvent&)>& handle, int timeoutMs = 0) override;

private:
	void Open(const WindowPlacement& placement);
	// SDL's video, and the X connection frames go through on X11.
	void StartVideo();
	void CreateWindow(const WindowPlacement& placement);
	SDL_Rect Place(const WindowPlacement& placement) const;
	void Release();
	bool PresentTexture(const BBitmap& picture, int x, int y);
	// Whether another program destroyed the window.
	bool Gone();

	Size fSize;
	bool fFullScreen = false;
	bool fInitialised = false;
	SDL_Window* fWindow = nullptr;
	SDL_Renderer* fRenderer = nullptr;
	SDL_Texture* fTexture = nullptr;
	Display* fDisplay = nullptr;
	Display* fSdlDisplay = nullptr;  // SDL's own connection, on X11
	Window fXWindow = 0;
	bool fGone = false;
	bool fGoneTold = false;
	X11Presenter fPresenter;
};

SdlWindow::SdlWindow(const WindowPlacement& placement) : fSize(placement.size)
{
	// A failed open leaves nothing behind: no destructor runs for it.
	try {
		Open(placement);
	} catch (...) {
		Release();
		throw;
	}
}

SdlWindow::~SdlWindow()
{
	Release();
}

void SdlWindow::Open(const WindowPlacement& placement)
{
	StartVideo();
	fFullScreen = placement.fullScreen;
	CreateWindow(placement);

	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	const bool x11 = SDL_GetWindowWMInfo(fWindow, &info) && info.subsystem == SDL_SYSWM_X11;
	// SDL's own connection too: its server going away ends the run, and
	// its errors about a window that is not there mean ours was destroyed.
	if (x11) {
		fSdlDisplay = info.info.x11.display;
		fXWindow = info.info.x11.window;
		WatchDisplay(fSdlDisplay, false);
		WatchWindowErrors(fSdlDisplay);
	}
	if (fDisplay != nullptr && x11) {
		// To hear of its end at once, on our own connection.
		ErrorTrap trap(fDisplay);
		XSelectInput(fDisplay, fXWindow, StructureNotifyMask);
	}
	if (fDisplay != nullptr && x11) {
		try {
			fPresenter.Open(fDisplay, info.info.x11.window, fSize.width, fSize.height,
				std::dynamic_pointer_cast<ShmSegment>(placement.memory));
		} catch (const Failure& failure) {
			FailAddon(std::string("cannot show it here: ") + failure.what() + "; try --out FILE");
		}
		return;
	}
	ForgetDisplay(fDisplay);
	if (fDisplay != nullptr)
		XCloseDisplay(fDisplay);
	fDisplay = nullptr;
	// Making a renderer waits for the server in SDL's own loops.
	EndOnDisplayLoss untilMade;
	fRenderer = SDL_CreateRenderer(fWindow, -1, 0);
	if (fRenderer == nullptr)
		fRenderer = SDL_CreateRenderer(fWindow, -1, SDL_RENDERER_SOFTWARE);
	if (fRenderer == nullptr)
		FailAddon(std::string("cannot draw in the window: ") + QuotedText(SDL_GetError()));
}

void SdlWindow::StartVideo()
{
	RequireSdl();
	// A screen saver must never keep the screen saver away, and saverhost
	// handles SIGINT and SIGTERM itself.
	SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
	// The click that brings the panel's window to the front counts too.
	SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
		if (DisplayLost())
			FailDisplayLost();
		FailAddon(std::string("cannot open the display: ") + QuotedText(SDL_GetError()));
	}
	fInitialised = true;

	const char* present = std::getenv("SAVERHOST_PRESENT");
	const bool texture = present != nullptr && std::strcmp(present, "texture") == 0;
	// On X11 the texture goes to the window through SDL's own software
	// renderer: the GL one brings a driver that crashes when the server goes
	// away while it starts (the user's SDL_RENDER_DRIVER still wins).
	if (HaveX11Display()) {
		SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
		SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
	}
	if (!texture && HaveX11Display()) {
		// Our own connection, so that nothing we do disturbs SDL's; and the
		// window gets the screen's own visual, which SDL might not choose by
		// itself (it likes DirectColor, for gamma ramps).
		fDisplay = XOpenDisplay(nullptr);
		WatchDisplay(fDisplay);
		if (fDisplay != nullptr) {
			std::string visual = std::to_string(
				XVisualIDFromVisual(DefaultVisual(fDisplay, DefaultScreen(fDisplay))));
			SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, visual.c_str());
		}
	}
}

// Where the window goes. Full screen: over the monitor given (an X monitor
// that SDL may not know of, such as a RandR monitor that is no output of its
// own), else over SDL's display at the origin. An ordinary window: in the
// middle of the monitor given, or of the one under the pointer.
SDL_Rect SdlWindow::Place(const WindowPlacement& placement) const
{
	SDL_Rect rect = {int(SDL_WINDOWPOS_UNDEFINED), int(SDL_WINDOWPOS_UNDEFINED), fSize.width, fSize.height};
	std::optional<ScreenArea> monitor = placement.monitor;
	if (!monitor && !fFullScreen && fDisplay != nullptr)
		monitor = AreaOf(MonitorAtPointer(fDisplay));
	if (fFullScreen && monitor) {
		rect = {monitor->x, monitor->y, monitor->width, monitor->height};
	} else if (fFullScreen) {
		SDL_Rect bounds;
		if (SDL_GetDisplayBounds(DisplayAt(placement.originX, placement.originY), &bounds) == 0)
			rect = bounds;
	} else if (monitor) {
		rect.x = monitor->x + std::max(0, (monitor->width - fSize.width) / 2);
		rect.y = monitor->y + std::max(0, (monitor->height - fSize.height) / 2);
	}
	return rect;
}

void SdlWindow::CreateWindow(const WindowPlacement& placement)
{
	const SDL_Rect rect = Place(placement);
	Uint32 flags = SDL_WINDOW_HIDDEN | (fFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
	SDL_Rect display;
	const SDL_Point middle = {rect.x + rect.w / 2, rect.y + rect.h / 2};
	const bool sdlKnowsIt = SDL_GetDisplayBounds(DisplayAt(middle.x, middle.y), &display) == 0
		&& SDL_RectEquals(&display, &rect);
	if (fFullScreen && fDisplay != nullptr && !HasWindowManager(fDisplay)) {
		// Asked to go full screen, SDL waits for a window manager's answer
		// that no one will give. Without one, a window without borders over
		// the monitor is full screen already; SDL gives it the keyboard.
		SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "1");
		flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
	} else if (fFullScreen && placement.monitor && !sdlKnowsIt) {
		// SDL would cover the display it knows, larger than the monitor.
		flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP;
	}
	{
		EndOnDisplayLoss untilMade;
		fWindow = SDL_CreateWindow(placement.title.c_str(), rect.x, rect.y, rect.w, rect.h, flags);
	}
	SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "0");
	if (fWindow == nullptr)
		FailAddon(std::string("cannot open a window: ") + QuotedText(SDL_GetError()));
}

void SdlWindow::Release()
{
	fPresenter.Close();
	ForgetDisplay(fDisplay);
	if (fDisplay != nullptr)
		XCloseDisplay(fDisplay);
	fDisplay = nullptr;
	// SDL's teardown waits for the server's answers on connections of its
	// own; once the server went away, or a stop came (the server may not be
	// answering), it is left to the end of the process. So is that of a
	// window another program destroyed, which SDL's X input code does not
	// take back whole.
	if (StopRequested() || fGone) {
		fTexture = nullptr;
		fRenderer = nullptr;
		fWindow = nullptr;
		fInitialised = false;
		if (fSdlDisplay != nullptr)
			ForgetWindowErrors(fSdlDisplay);
		fSdlDisplay = nullptr;
		return;
	}
	if (fTexture != nullptr)
		SDL_DestroyTexture(fTexture);
	fTexture = nullptr;
	if (fRenderer != nullptr)
		SDL_DestroyRenderer(fRenderer);
	fRenderer = nullptr;
	if (fWindow != nullptr)
		SDL_DestroyWindow(fWindow);
	fWindow = nullptr;
	// SDL puts back the handler it found before it closes its connection:
	// the errors of a window another program destroyed come here first.
	if (fSdlDisplay != nullptr)
		XSync(fSdlDisplay, False);
	if (fInitialised)
		SDL_Quit();
	fInitialised = false;
	if (fSdlDisplay != nullptr)
		ForgetWindowErrors(fSdlDisplay);
	fSdlDisplay = nullptr;
}

void SdlWindow::Show()
{
	// SDL waits for the window to be mapped, round and round on a dead
	// connection.
	EndOnDisplayLoss untilShown;
	SDL_ShowWindow(fWindow);
	SDL_RaiseWindow(fWindow);
	if (fFullScreen)
		SDL_ShowCursor(SDL_DISABLE);
}

void SdlWindow::Hide()
{
	// Hiding waits for the server; the window goes with the process.
	if (!StopRequested()) {
		EndOnDisplayLoss untilHidden;
		SDL_HideWindow(fWindow);
	}
}

bool SdlWindow::Present(const BBitmap& picture)
{
	int windowWidth, windowHeight;
	SDL_GetWindowSize(fWindow, &windowWidth, &windowHeight);
	// A picture of another size than the monitor sits in its middle.
	const int x = (windowWidth - kits::WidthOf(picture)) / 2;
	const int y = (windowHeight - kits::HeightOf(picture)) / 2;
	if (fRenderer == nullptr)
		return fPresenter.Present(picture, std::max(x, 0), std::max(y, 0));
	return PresentTexture(picture, x, y);
}

std::unique_ptr<BBitmap> SdlWindow::MakeSharedPicture(color_space space)
{
	if (fRenderer != nullptr || fPresenter.Width() != fSize.width || fPresenter.Height() != fSize.height)
		return nullptr;
	return fPresenter.MakeSharedRaster(space);
}

void SdlWindow::AwaitPicture(int32 endRow)
{
	if (fRenderer == nullptr)
		fPresenter.AwaitRows(endRow);
}

bool SdlWindow::PresentTexture(const BBitmap& picture, int x, int y)
{
	const color_space space = picture.ColorSpace();
	if (fTexture == nullptr) {
		Uint32 format = SDL_PIXELFORMAT_ARGB8888;
		if (space == B_RGB16)
			format = SDL_PIXELFORMAT_RGB565;
		else if (space == B_RGB15)
			format = SDL_PIXELFORMAT_RGB555;
		fTexture = SDL_CreateTexture(fRenderer, format, SDL_TEXTUREACCESS_STREAMING, fSize.width,
			fSize.height);
		if (fTexture == nullptr)
			return false;
	}
	void* pixels;
	int pitch;
	if (SDL_LockTexture(fTexture, nullptr, &pixels, &pitch) != 0)
		return false;
	const int32 width = std::min(kits::WidthOf(picture), fSize.width);
	const int32 height = std::min(kits::HeightOf(picture), fSize.height);
	const bool own = space == B_RGB32 || space == B_RGB16 || space == B_RGB15;
	const size_t pixelSize = bytes_per_pixel_of(space);
	for (int32 row = 0; row < height; row++) {
		const uint8* in = static_cast<const uint8*>(picture.Bits()) + row * picture.BytesPerRow();
		uint8* out = static_cast<uint8*>(pixels) + row * pitch;
		if (own) {
			std::memcpy(out, in, width * pixelSize);
			continue;
		}
		uint32* argb = reinterpret_cast<uint32*>(out);
		for (int32 column = 0; column < width; column++) {
			rgb_color c = space == B_CMAP8 ? system_colors()->color_list[in[column]]
				: kits::UnpackPixel(in + column * pixelSize, space);
			argb[column] = 0xff000000u | c.red << 16 | c.green << 8 | c.blue;
		}
	}
	SDL_UnlockTexture(fTexture);
	SDL_SetRenderDrawColor(fRenderer, 0, 0, 0, 255);
	SDL_RenderClear(fRenderer);
	SDL_Rect where = {x, y, fSize.width, fSize.height};
	SDL_RenderCopy(fRenderer, fTexture, nullptr, &where);
	SDL_RenderPresent(fRenderer);
	return true;
}

void SdlWindow::PointerOnScreen(int* x, int* y)
{
	SDL_GetGlobalMouseState(x, y);
}

void SdlWindow::PollEvents(const std::function<void(const WindowEvent&)>& handle, int timeoutMs)
{
	// Polled, never waited for: SDL wakes a waiting thread with an event
	// sent to the window on a connection of its own, and one that reaches
	// the server just after the window went ends the program.
	const Uint32 start = SDL_GetTicks();
	SDL_Event event;
	bool any = SDL_PollEvent(&event) == 1;
	while (!any && SDL_GetTicks() - start < static_cast<Uint32>(std::max(timeoutMs, 0))) {
		SDL_Delay(2);
		any = SDL_PollEvent(&event) == 1;
	}
	while (any) {
		WindowEvent converted{};
		if (ToWindowEvent(event, &converted))
			handle(converted);
		any = SDL_PollEvent(&event) == 1;
	}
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

bool SdlWindow::Gone()
{
	if (fGone || DisplayLost())
		return fGone;
	XEvent event;
	while (fDisplay != nullptr && fXWindow != 0 && XCheckWindowEvent(fDisplay, fXWindow, StructureNotifyMask, &event))
		fGone = fGone || event.type == DestroyNotify;
	fGone = fGone || WindowErrorSeen();
	return fGone;
}

}  // namespace

std::unique_ptr<OwnWindow> OpenSdlWindow(const WindowPlacement& placement)
{
	return std::make_unique<SdlWindow>(placement);
}

}  // namespace saverhost
