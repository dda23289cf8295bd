// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_SDL_WINDOW_CORE_H
#define SAVERHOST_SDL_WINDOW_CORE_H

#include "core/Size.h"
#include "display/WindowEvent.h"

#include <Bitmap.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace saverhost {

// A window opened through SDL, for the back-ends that show their windows of
// our own through it: its video started for it, the window itself, its
// input as window events, and pictures shown through an SDL texture. What
// SDL opens on (X11, Wayland) is the back-end's choice; the back-end that
// presents by other means gets the window's system handle. SDL's types are
// only named here; its headers stay in sdl/'s sources.

// How SDL's video starts.
struct SdlVideoSettings {
	// The driver SDL is to use ("x11", "wayland"); the user's own
	// SDL_VIDEODRIVER wins.
	std::string driver;
	// The X visual our window is to have (SDL would choose DirectColor, for
	// gamma ramps); empty for SDL's own choice.
	std::string x11VisualId;
	// Textures through SDL's software renderer, not a driver's.
	bool softwareRenderer = false;
};

// SDL's video, started for a window of ours and ended with it. The end is
// left to the process's end once a stop came or the window was lost
// (Abandon): SDL's teardown waits for answers on connections of its own;
// on Wayland it is always left to the process's end.
class SdlVideo {
public:
	// A Failure (the display's) when it cannot be started: "cannot open the
	// display: ..."; a stop or a lost display meanwhile ends the command.
	explicit SdlVideo(const SdlVideoSettings& settings);
	~SdlVideo();
	SdlVideo(const SdlVideo&) = delete;
	SdlVideo& operator=(const SdlVideo&) = delete;

	void Abandon() { fAbandoned = true; }

	// The bounds of SDL's displays, in its order.
	std::vector<ScreenArea> Displays() const;
	// The display that holds a point, or the first.
	std::optional<ScreenArea> DisplayAt(int x, int y) const;

private:
	bool fAbandoned = false;
	bool fKeptToTheEnd = false;  // SDL's Wayland video, not ended (see the constructor)
};

// Where the window goes and what kind it is.
struct SdlWindowShape {
	std::string title;
	std::optional<int> x, y;  // none: where SDL puts it
	int width = 0, height = 0;  // in the display's units (Wayland's logical ones)
	// Its pixels as many as the output's (SDL's high-DPI drawable), not one
	// a unit, where the display's scale is not 1.
	bool highDpi = false;
	enum Kind {
		kOrdinary,
		kFullScreen,       // SDL's full screen over its display
		kBorderless,       // over a part of the screen SDL has no display for
		kBorderlessOnTop,  // the same, above the others
		kOverrideRedirect, // X11 without a window manager: no one to ask for full screen
	} kind = kOrdinary;
};

// The window's handle in the system SDL opened it on.
struct SdlNativeWindow {
	void* x11Display = nullptr;  // SDL's own connection, on X11
	unsigned long x11Window = 0;
};

class SdlWindowCore {
public:
	// Opens the window hidden; a Failure (the display's) when it cannot be.
	explicit SdlWindowCore(const SdlWindowShape& shape);
	~SdlWindowCore();
	SdlWindowCore(const SdlWindowCore&) = delete;
	SdlWindowCore& operator=(const SdlWindowCore&) = delete;

	// Its handle, where SDL opened it on X11.
	std::optional<SdlNativeWindow> Native() const;

	// Maps and raises it; hideCursor hides the pointer over it.
	void Show(bool hideCursor);
	void Hide();
	Size WindowSize() const;
	// The size of what the renderer draws, in pixels (more than the
	// window's size on a high-DPI output); 0x0 without a renderer.
	Size DrawableSize() const;
	ScreenPoint PointerOnScreen() const;

	// Hands every waiting event to handle; waits up to timeoutMs for the
	// first one when there is none yet.
	void PollEvents(const std::function<void(const WindowEvent&)>& handle, int timeoutMs);

	// Pictures through a texture, of pictures of this size: made once; a
	// Failure (the display's) when no renderer can be made.
	void MakeRenderer(Size pictureSize);
	bool HasRenderer() const { return fRenderer != nullptr; }
	// Shows the picture in this part of the drawable, in its pixels (the
	// picture stretched to it); false when it could not.
	bool PresentTexture(const BBitmap& picture, const ScreenArea& where);

	// Its end is left to the process's end (see SdlVideo::Abandon).
	void Abandon() { fAbandoned = true; }

private:
	SDL_Window* fWindow = nullptr;
	SDL_Renderer* fRenderer = nullptr;
	SDL_Texture* fTexture = nullptr;
	Size fPictureSize = {0, 0};
	bool fAbandoned = false;
};

}  // namespace saverhost

#endif
