#ifndef SAVERHOST_SDL_WINDOW_H
#define SAVERHOST_SDL_WINDOW_H

#include "core/Size.h"
#include "outputs/display/OwnWindow.h"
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
	void AwaitPicture() override;
	void PointerOnScreen(int* x, int* y) override;
	void PollEvents(const std::function<void(const WindowEvent&)>& handle, int timeoutMs = 0) override;

private:
	void Open(const WindowPlacement& placement);
	void Release();
	bool PresentTexture(const BBitmap& picture, int x, int y);

	Size fSize;
	bool fFullScreen = false;
	bool fInitialised = false;
	SDL_Window* fWindow = nullptr;
	SDL_Renderer* fRenderer = nullptr;
	SDL_Texture* fTexture = nullptr;
	Display* fDisplay = nullptr;
	X11Presenter fPresenter;
};

}  // namespace saverhost

#endif
