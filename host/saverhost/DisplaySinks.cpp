#include "DisplaySinks.h"

#include "Failure.h"
#include "X11Capture.h"
#include "X11Presenter.h"

#include <InterfaceDefs.h>
#include <host/Pixels.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace saverhost {

namespace {

using Clock = std::chrono::steady_clock;

// How long a wait for the next tick sleeps before it looks at events again.
const auto kEventSlice = std::chrono::milliseconds(5);

bool EnvSet(const char* name)
{
	const char* value = std::getenv(name);
	return value != NULL && value[0] != '\0';
}

int32 Width(const BBitmap& bitmap)
{
	return bitmap.Bounds().IntegerWidth() + 1;
}

int32 Height(const BBitmap& bitmap)
{
	return bitmap.Bounds().IntegerHeight() + 1;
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

// A window of our own through SDL: full screen or ordinary. On X11 the
// frames go straight to the window through X11Presenter (shared memory);
// elsewhere, or with SAVERHOST_PRESENT=texture, through an SDL streaming
// texture in the bitmap's own format.
class SdlWindowSink : public DisplaySink {
public:
	SdlWindowSink(const DisplayTarget& target, Size screenSize)
		: fSize(screenSize),
		  fEnding(target.kind == DisplayTarget::kFullScreen ? RunEnding::kScreenSaver
			: RunEnding::kWindow)
	{
		// A failed open leaves nothing behind: no destructor runs for it.
		try {
			Open(target);
		} catch (...) {
			Release();
			throw;
		}
	}

	~SdlWindowSink() override { Release(); }

	void Open(const DisplayTarget& target)
	{
		// A screen saver must never keep the screen saver away, and the run
		// handles SIGINT and SIGTERM itself.
		SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
		SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
		SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
			FailAddon(std::string("cannot open the display: ") + SDL_GetError());
		fInitialised = true;

		const char* present = std::getenv("SAVERHOST_PRESENT");
		const bool texture = present != NULL && std::strcmp(present, "texture") == 0;
		if (!texture && HaveX11Display()) {
			// Our own connection, so that nothing we do disturbs SDL's; and
			// the window gets the screen's own visual, which SDL might not
			// choose by itself (it likes DirectColor, for gamma ramps).
			fDisplay = XOpenDisplay(NULL);
			if (fDisplay != NULL) {
				std::string visual = std::to_string(
					XVisualIDFromVisual(DefaultVisual(fDisplay, DefaultScreen(fDisplay))));
				SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, visual.c_str());
			}
		}

		const bool fullScreen = target.kind == DisplayTarget::kFullScreen;
		int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
		int width = fSize.width, height = fSize.height;
		if (fullScreen) {
			int index = DisplayAt(target.originX, target.originY);
			SDL_Rect bounds;
			if (SDL_GetDisplayBounds(index, &bounds) == 0) {
				x = bounds.x;
				y = bounds.y;
				width = bounds.w;
				height = bounds.h;
			}
		}
		Uint32 flags = SDL_WINDOW_HIDDEN | (fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
		fWindow = SDL_CreateWindow(target.title.c_str(), x, y, width, height, flags);
		if (fWindow == NULL)
			FailAddon(std::string("cannot open a window: ") + SDL_GetError());

		SDL_SysWMinfo info;
		SDL_VERSION(&info.version);
		if (fDisplay != NULL && SDL_GetWindowWMInfo(fWindow, &info) && info.subsystem == SDL_SYSWM_X11) {
			std::string error;
			if (!fPresenter.Open(fDisplay, info.info.x11.window, fSize.width, fSize.height, &error))
				FailAddon("cannot show the run here: " + error + "; try --out FILE.gif");
		} else {
			if (fDisplay != NULL)
				XCloseDisplay(fDisplay);
			fDisplay = NULL;
			OpenTexture();
		}
	}

	void Release()
	{
		fPresenter.Close();
		if (fDisplay != NULL)
			XCloseDisplay(fDisplay);
		fDisplay = NULL;
		if (fTexture != NULL)
			SDL_DestroyTexture(fTexture);
		fTexture = NULL;
		if (fRenderer != NULL)
			SDL_DestroyRenderer(fRenderer);
		fRenderer = NULL;
		if (fWindow != NULL)
			SDL_DestroyWindow(fWindow);
		fWindow = NULL;
		if (fInitialised)
			SDL_Quit();
		fInitialised = false;
	}

	Size ViewSize() const override { return fSize; }

	bool Begin(const BBitmap&, bigtime_t, std::string*) override
	{
		if (fEnding.Ended())
			return true;
		SDL_ShowWindow(fWindow);
		SDL_RaiseWindow(fWindow);
		if (SDL_GetWindowFlags(fWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) {
			SDL_ShowCursor(SDL_DISABLE);
			int x, y;
			SDL_GetGlobalMouseState(&x, &y);
			fEnding.PointerAt(x, y);
		}
		return true;
	}

	bool Put(const BBitmap& raster, int32, std::string* error) override
	{
		fLast = &raster;
		if (!Show(raster)) {
			*error = "the window is gone";
			return false;
		}
		return true;
	}

	bool Finish(std::string*) override
	{
		fLast = nullptr;
		SDL_HideWindow(fWindow);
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
	static int DisplayAt(int x, int y)
	{
		for (int i = 0; i < SDL_GetNumVideoDisplays(); i++) {
			SDL_Rect bounds;
			SDL_Point point = {x, y};
			if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&point, &bounds))
				return i;
		}
		return 0;
	}

	void OpenTexture()
	{
		fRenderer = SDL_CreateRenderer(fWindow, -1, 0);
		if (fRenderer == NULL)
			fRenderer = SDL_CreateRenderer(fWindow, -1, SDL_RENDERER_SOFTWARE);
		if (fRenderer == NULL)
			FailAddon(std::string("cannot draw in the window: ") + SDL_GetError());
	}

	// The texture for the bitmap's colour space: its own format where SDL has
	// one, else ARGB8888 (B_CMAP8 expanded through the palette).
	bool MakeTexture(color_space space)
	{
		Uint32 format = SDL_PIXELFORMAT_ARGB8888;
		if (space == B_RGB16)
			format = SDL_PIXELFORMAT_RGB565;
		else if (space == B_RGB15)
			format = SDL_PIXELFORMAT_RGB555;
		fTexture = SDL_CreateTexture(fRenderer, format, SDL_TEXTUREACCESS_STREAMING, fSize.width,
			fSize.height);
		fTextureSpace = space;
		return fTexture != NULL;
	}

	bool Show(const BBitmap& raster)
	{
		int windowWidth, windowHeight;
		SDL_GetWindowSize(fWindow, &windowWidth, &windowHeight);
		// A screen picture of another size than the monitor sits in its middle.
		const int x = (windowWidth - Width(raster)) / 2, y = (windowHeight - Height(raster)) / 2;
		if (fRenderer == NULL)
			return fPresenter.Present(raster, std::max(x, 0), std::max(y, 0));

		if (fTexture == NULL && !MakeTexture(raster.ColorSpace()))
			return false;
		void* pixels;
		int pitch;
		if (SDL_LockTexture(fTexture, NULL, &pixels, &pitch) != 0)
			return false;
		const int32 width = std::min(Width(raster), fSize.width);
		const int32 height = std::min(Height(raster), fSize.height);
		const color_space space = raster.ColorSpace();
		const bool own = space == B_RGB32 || space == B_RGB16 || space == B_RGB15;
		for (int32 row = 0; row < height; row++) {
			const uint8* in = static_cast<const uint8*>(raster.Bits()) + row * raster.BytesPerRow();
			uint8* out = static_cast<uint8*>(pixels) + row * pitch;
			if (own) {
				std::memcpy(out, in, width * bytes_per_pixel_of(space));
				continue;
			}
			uint32* argb = reinterpret_cast<uint32*>(out);
			for (int32 column = 0; column < width; column++) {
				rgb_color c = space == B_CMAP8 ? system_colors()->color_list[in[column]]
					: kits::UnpackPixel(in + column * bytes_per_pixel_of(space), space);
				argb[column] = 0xff000000u | c.red << 16 | c.green << 8 | c.blue;
			}
		}
		SDL_UnlockTexture(fTexture);
		SDL_SetRenderDrawColor(fRenderer, 0, 0, 0, 255);
		SDL_RenderClear(fRenderer);
		SDL_Rect where = {x, y, fSize.width, fSize.height};
		SDL_RenderCopy(fRenderer, fTexture, NULL, &where);
		SDL_RenderPresent(fRenderer);
		return true;
	}

	void Pump()
	{
		SDL_Event event;
		bool exposed = false;
		while (SDL_PollEvent(&event)) {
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
		}
		// With a long tick the last frame must come back by itself.
		if (exposed && fLast != nullptr && !fEnding.Ended())
			Show(*fLast);
	}

	Size fSize;
	RunEnding fEnding;
	bool fInitialised = false;
	SDL_Window* fWindow = NULL;
	SDL_Renderer* fRenderer = NULL;
	SDL_Texture* fTexture = NULL;
	color_space fTextureSpace = B_NO_COLOR_SPACE;
	Display* fDisplay = NULL;
	X11Presenter fPresenter;
	const BBitmap* fLast = nullptr;
};

// A window that someone else made and owns, such as the one xscreensaver
// hands to a hack, or the root: drawn in with plain Xlib, its input left to
// its owner. The run follows the window's size.
class ExistingWindowSink : public DisplaySink {
public:
	explicit ExistingWindowSink(const DisplayTarget& target) : fEnding(RunEnding::kForeignWindow)
	{
		try {
			Open(target);
		} catch (...) {
			if (fDisplay != NULL)
				XCloseDisplay(fDisplay);
			throw;
		}
	}

	void Open(const DisplayTarget& target)
	{
		fDisplay = XOpenDisplay(NULL);
		if (fDisplay == NULL)
			FailAddon("cannot open the X display");
		fWindow = target.windowId != 0 ? target.windowId : DefaultRootWindow(fDisplay);
		XWindowAttributes attributes;
		{
			X11ErrorTrap trap(fDisplay);
			if (!XGetWindowAttributes(fDisplay, fWindow, &attributes) || trap.Caught())
				FailBadInput("window " + std::to_string(fWindow) + ": no such X window");
			// Only to hear of its size and its end; input stays with its owner.
			XSelectInput(fDisplay, fWindow, StructureNotifyMask);
		}
		fSize = {attributes.width, attributes.height};
		std::string why;
		int bitsPerPixel = 0, count = 0;
		XPixmapFormatValues* formats = XListPixmapFormats(fDisplay, &count);
		for (int i = 0; i < count; i++) {
			if (formats[i].depth == attributes.depth)
				bitsPerPixel = formats[i].bits_per_pixel;
		}
		if (formats != NULL)
			XFree(formats);
		if (!X11Presenter::CanDrawOn(attributes.visual, attributes.depth, bitsPerPixel, &why))
			FailAddon("cannot show the run here: " + why);
	}

	~ExistingWindowSink() override
	{
		fPresenter.Close();
		if (fDisplay != NULL)
			XCloseDisplay(fDisplay);
	}

	Size ViewSize() const override { return fSize; }
	bool Resized() const override { return fResized; }

	bool Begin(const BBitmap& raster, bigtime_t, std::string* error) override
	{
		fResized = false;
		return fPresenter.Open(fDisplay, fWindow, Width(raster), Height(raster), error);
	}

	bool Put(const BBitmap& raster, int32, std::string*) override
	{
		// A window that went away ends the run; its owner took it back.
		if (!fPresenter.Present(raster, 0, 0))
			fEnding.WindowClosed();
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

std::unique_ptr<DisplaySink> MakeDisplaySink(const DisplayTarget& target, Size screenSize)
{
	if (target.kind == DisplayTarget::kExistingWindow)
		return std::make_unique<ExistingWindowSink>(target);
	return std::make_unique<SdlWindowSink>(target, screenSize);
}

}  // namespace saverhost
