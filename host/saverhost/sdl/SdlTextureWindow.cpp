// SPDX-License-Identifier: MIT
#include "sdl/SdlTextureWindow.h"

#include "sdl/SdlWindowCore.h"

#include <optional>

namespace saverhost {

namespace {

// A window of our own through SDL alone, its pictures through a texture in
// the bitmap's own format, by SDL's software renderer: a GL driver brings
// threads of its own and costs a start, for a copy into a window.
class SdlTextureWindow : public OwnWindow {
public:
	SdlTextureWindow(const WindowPlacement& placement, const std::string& driver)
		: fSize(placement.size), fFullScreen(placement.fullScreen), fVideo(SdlVideoSettings{driver, "", true})
	{
		SdlWindowShape shape;
		shape.title = placement.title;
		shape.width = fSize.width;
		shape.height = fSize.height;
		if (fFullScreen) {
			shape.kind = SdlWindowShape::kFullScreen;
			if (std::optional<ScreenArea> display = fVideo.DisplayAt(placement.originX, placement.originY)) {
				shape.x = display->x, shape.y = display->y;
				shape.width = display->width, shape.height = display->height;
			}
		}
		fWindow.emplace(shape);
		fWindow->MakeRenderer(fSize);
	}

	void Show() override { fWindow->Show(fFullScreen); }
	void Hide() override { fWindow->Hide(); }
	bool FullScreen() const override { return fFullScreen; }

	bool Present(const BBitmap& picture) override
	{
		const Size window = fWindow->WindowSize();
		// A picture of another size than the window sits in its middle.
		return fWindow->PresentTexture(picture, (window.width - kits::WidthOf(picture)) / 2,
			(window.height - kits::HeightOf(picture)) / 2);
	}

	std::unique_ptr<BBitmap> MakeSharedPicture(color_space) override { return nullptr; }
	void AwaitPicture(int32) override {}
	std::optional<ScreenPoint> PointerOnScreen() override { return fWindow->PointerOnScreen(); }

	void PollEvents(const std::function<void(const WindowEvent&)>& handle, int timeoutMs = 0) override
	{
		fWindow->PollEvents(handle, timeoutMs);
	}

private:
	Size fSize;
	bool fFullScreen;
	SdlVideo fVideo;
	std::optional<SdlWindowCore> fWindow;
};

}  // namespace

std::unique_ptr<OwnWindow> OpenSdlTextureWindow(const WindowPlacement& placement, const std::string& driver)
{
	return std::make_unique<SdlTextureWindow>(placement, driver);
}

}  // namespace saverhost
