// SPDX-License-Identifier: MIT
#include "sdl/SdlWindowCore.h"

#include "core/Failure.h"
#include "core/Quoting.h"
#include "signals/StopSignals.h"
#include "sdl/SdlInput.h"
#include "sdl/SdlLibrary.h"

#include <InterfaceDefs.h>
#include <host/Pixels.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace saverhost {

SdlVideo::SdlVideo(const SdlVideoSettings& settings)
{
	RequireSdl();
	// Through the environment, so that the user's own SDL_VIDEODRIVER wins.
	if (!settings.driver.empty())
		setenv("SDL_VIDEODRIVER", settings.driver.c_str(), 0);
	// A screen saver must never keep the screen saver away, and saverhost
	// handles SIGINT and SIGTERM itself.
	SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
	// The click that brings the panel's window to the front counts too.
	SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
	if (!settings.x11VisualId.empty())
		SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, settings.x11VisualId.c_str());
	if (settings.softwareRenderer) {
		SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
		SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
	}
	// A server that went away as SDL connected is said as the display's
	// loss, by whoever reports the failure.
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
		FailDisplay(std::string("cannot open the display: ") + QuotedText(SDL_GetError()));
	// SDL 2.26's Wayland driver loses its displays' names and modes when its
	// video ends, and its windows always draw through a GL driver (even our
	// software renderer's, by a texture), whose memory is dropped unfreed
	// when SDL unloads it with the last window: on Wayland both stay to the
	// process's end, which frees them, and the compositor what SDL held.
	const char* driver = SDL_GetCurrentVideoDriver();
	if (driver != nullptr && std::strcmp(driver, "wayland") == 0) {
		fKeptToTheEnd = true;
		SDL_GL_LoadLibrary(nullptr);
	}
}

SdlVideo::~SdlVideo()
{
	if (!fAbandoned && !fKeptToTheEnd && !StopRequested())
		SDL_Quit();
}

std::vector<ScreenArea> SdlVideo::Displays() const
{
	std::vector<ScreenArea> displays;
	for (int i = 0; i < SDL_GetNumVideoDisplays(); i++) {
		SDL_Rect bounds;
		if (SDL_GetDisplayBounds(i, &bounds) == 0)
			displays.push_back({bounds.x, bounds.y, bounds.w, bounds.h});
	}
	return displays;
}

std::optional<ScreenArea> SdlVideo::DisplayAt(int x, int y) const
{
	const std::vector<ScreenArea> displays = Displays();
	for (const ScreenArea& area : displays) {
		if (x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height)
			return area;
	}
	if (displays.empty())
		return std::nullopt;
	return displays.front();
}

SdlWindowCore::SdlWindowCore(const SdlWindowShape& shape)
{
	Uint32 flags = SDL_WINDOW_HIDDEN;
	if (shape.highDpi)
		flags |= SDL_WINDOW_ALLOW_HIGHDPI;
	switch (shape.kind) {
		case SdlWindowShape::kOrdinary:
			break;
		case SdlWindowShape::kFullScreen:
			flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
			break;
		case SdlWindowShape::kOverrideRedirect:
			SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "1");
			flags |= SDL_WINDOW_BORDERLESS;
			break;
		case SdlWindowShape::kBorderless:
			flags |= SDL_WINDOW_BORDERLESS;
			break;
		case SdlWindowShape::kBorderlessOnTop:
			flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP;
			break;
	}
	const int x = shape.x ? *shape.x : int(SDL_WINDOWPOS_UNDEFINED);
	const int y = shape.y ? *shape.y : int(SDL_WINDOWPOS_UNDEFINED);
	{
		// Making a window waits for the server in SDL's own loops.
		EndOnDisplayLoss untilMade;
		fWindow = SDL_CreateWindow(shape.title.c_str(), x, y, shape.width, shape.height, flags);
	}
	SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "0");
	if (fWindow == nullptr)
		FailDisplay(std::string("cannot open a window: ") + QuotedText(SDL_GetError()));
}

SdlWindowCore::~SdlWindowCore()
{
	// SDL's teardown waits for the server's answers; once a stop came (the
	// server may not be answering), or the window was lost, it is left to
	// the end of the process.
	if (fAbandoned || StopRequested())
		return;
	if (fTexture != nullptr)
		SDL_DestroyTexture(fTexture);
	if (fRenderer != nullptr)
		SDL_DestroyRenderer(fRenderer);
	SDL_DestroyWindow(fWindow);
}

std::optional<SdlNativeWindow> SdlWindowCore::Native() const
{
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	if (!SDL_GetWindowWMInfo(fWindow, &info) || info.subsystem != SDL_SYSWM_X11)
		return std::nullopt;
	return SdlNativeWindow{info.info.x11.display, info.info.x11.window};
}

void SdlWindowCore::Show(bool hideCursor)
{
	// SDL waits for the window to be mapped, round and round on a dead
	// connection.
	EndOnDisplayLoss untilShown;
	SDL_ShowWindow(fWindow);
	SDL_RaiseWindow(fWindow);
	if (hideCursor)
		SDL_ShowCursor(SDL_DISABLE);
}

void SdlWindowCore::Hide()
{
	// Hiding waits for the server; the window goes with the process.
	if (StopRequested())
		return;
	EndOnDisplayLoss untilHidden;
	SDL_HideWindow(fWindow);
}

Size SdlWindowCore::WindowSize() const
{
	int width = 0, height = 0;
	SDL_GetWindowSize(fWindow, &width, &height);
	return {width, height};
}

Size SdlWindowCore::DrawableSize() const
{
	int width = 0, height = 0;
	if (fRenderer == nullptr || SDL_GetRendererOutputSize(fRenderer, &width, &height) != 0)
		return {0, 0};
	return {width, height};
}

ScreenPoint SdlWindowCore::PointerOnScreen() const
{
	int x = 0, y = 0;
	SDL_GetGlobalMouseState(&x, &y);
	return {x, y};
}

void SdlWindowCore::PollEvents(const std::function<void(const WindowEvent&)>& handle, int timeoutMs)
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
}

void SdlWindowCore::MakeRenderer(Size pictureSize)
{
	fPictureSize = pictureSize;
	// Making a renderer waits for the server in SDL's own loops.
	EndOnDisplayLoss untilMade;
	fRenderer = SDL_CreateRenderer(fWindow, -1, 0);
	if (fRenderer == nullptr)
		fRenderer = SDL_CreateRenderer(fWindow, -1, SDL_RENDERER_SOFTWARE);
	if (fRenderer == nullptr)
		FailDisplay(std::string("cannot draw in the window: ") + QuotedText(SDL_GetError()));
}

// The texture is in the bitmap's own format; B_CMAP8 is expanded through the
// palette.
bool SdlWindowCore::PresentTexture(const BBitmap& picture, const ScreenArea& where)
{
	const color_space space = picture.ColorSpace();
	if (fTexture == nullptr) {
		Uint32 format = SDL_PIXELFORMAT_ARGB8888;
		if (space == B_RGB16)
			format = SDL_PIXELFORMAT_RGB565;
		else if (space == B_RGB15)
			format = SDL_PIXELFORMAT_RGB555;
		fTexture = SDL_CreateTexture(fRenderer, format, SDL_TEXTUREACCESS_STREAMING, fPictureSize.width,
			fPictureSize.height);
		if (fTexture == nullptr)
			return false;
	}
	void* pixels;
	int pitch;
	if (SDL_LockTexture(fTexture, nullptr, &pixels, &pitch) != 0)
		return false;
	const int32 width = std::min(kits::WidthOf(picture), fPictureSize.width);
	const int32 height = std::min(kits::HeightOf(picture), fPictureSize.height);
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
	const SDL_Rect to = {where.x, where.y, where.width, where.height};
	SDL_RenderCopy(fRenderer, fTexture, nullptr, &to);
	SDL_RenderPresent(fRenderer);
	return true;
}

}  // namespace saverhost
