#ifndef SAVERHOST_SDL_WINDOW_H
#define SAVERHOST_SDL_WINDOW_H

#include "core/Size.h"
#include "x11/X11Presenter.h"

#include <Bitmap.h>

#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <string>

namespace saverhost {

// A window of our own through SDL, full screen or ordinary, that shows
// pictures of one size. On X11 they go straight to the window through
// X11Presenter (shared memory); elsewhere, or with SAVERHOST_PRESENT=texture,
// through an SDL streaming texture in the bitmap's own format (B_CMAP8
// expanded through the palette).
class SdlWindow {
public:
	struct Placement {
		std::string title;
		Size size = {0, 0};            // of the pictures, and of an ordinary window
		bool fullScreen = false;
		int originX = 0, originY = 0;  // full screen: a point of the monitor to cover
		// Shared memory the pictures may be shown from (see
		// X11Presenter::Open's reuse), or null.
		std::shared_ptr<ShmSegment> memory;
	};

	// Opens the window hidden; a Failure (exit 1) when the display cannot
	// be drawn on, with nothing left behind.
	explicit SdlWindow(const Placement& placement);
	~SdlWindow();
	SdlWindow(const SdlWindow&) = delete;
	SdlWindow& operator=(const SdlWindow&) = delete;

	// Maps and raises it; full screen, the cursor is hidden over it.
	void Show();
	void Hide();
	bool FullScreen() const { return fFullScreen; }

	// Shows the picture, in the middle of the window when their sizes
	// differ; false when it could not be shown.
	bool Present(const BBitmap& picture);

	// A picture of the window's picture size whose pixels the server reads
	// straight (see X11Presenter::MakeSharedRaster), or NULL. It must go
	// before the window.
	std::unique_ptr<BBitmap> MakeSharedPicture(color_space space);

	// Waits until the picture shown last has been read, so that it may
	// change.
	void AwaitPicture();

	// Hands every waiting event to handle; waits up to timeoutMs for the
	// first one when there is none yet.
	void PollEvents(const std::function<void(const SDL_Event&)>& handle, int timeoutMs = 0);

private:
	void Open(const Placement& placement);
	void Release();
	bool PresentTexture(const BBitmap& picture, int x, int y);

	Size fSize;
	bool fFullScreen = false;
	bool fInitialised = false;
	SDL_Window* fWindow = NULL;
	SDL_Renderer* fRenderer = NULL;
	SDL_Texture* fTexture = NULL;
	Display* fDisplay = NULL;
	X11Presenter fPresenter;
};

}  // namespace saverhost

#endif
