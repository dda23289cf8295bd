// SPDX-License-Identifier: MIT
#include "sdl/SdlTextureWindow.h"

#include "sdl/SdlWindowCore.h"

#include <cmath>
#include <optional>

namespace saverhost {

namespace {

// A window of our own through SDL alone, its pictures through a texture in
// the bitmap's own format, by SDL's software renderer: a GL driver brings
// threads of its own and costs a start, for a copy into a window.
class SdlTextureWindow : public OwnWindow {
public:
	SdlTextureWindow(const WindowPlacement& placement, const std::string& driver, double scale)
		: fSize(placement.size), fFullScreen(placement.fullScreen), fScale(scale > 0 ? scale : 1),
		  fVideo(SdlVideoSettings{driver, "", true})
	{
		SdlWindowShape shape;
		shape.title = placement.title;
		// The window is as many of the output's pixels as the picture has:
		// fewer of its units at a scale above 1.
		shape.width = int(std::ceil(fSize.width / fScale));
		shape.height = int(std::ceil(fSize.height / fScale));
		shape.highDpi = fScale != 1;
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
		return fWindow->PresentTexture(picture, Placed(kits::WidthOf(picture), kits::HeightOf(picture)));
	}

	std::unique_ptr<BBitmap> MakeSharedPicture(color_space) override { return nullptr; }
	void AwaitPicture(int32) override {}
	std::optional<ScreenPoint> PointerOnScreen() override { return fWindow->PointerOnScreen(); }

	// The pointer in the picture's pixels: SDL says it in the window's
	// units, from the corner of the picture's size that the compositor
	// shows (it keeps a window of a fixed size whole, in the middle of a
	// larger tile).
	void PollEvents(const std::function<void(const WindowEvent&)>& handle, int timeoutMs = 0) override
	{
		fWindow->PollEvents([this, &handle](const WindowEvent& event) {
			if (event.kind != WindowEvent::kMouseDown && event.kind != WindowEvent::kMouseUp
				&& event.kind != WindowEvent::kMouseMoved)
				return handle(event);
			const double perUnit = PixelsPerUnit() / Stretch();
			WindowEvent inPicture = event;
			inPicture.x = int(std::floor(event.x * perUnit));
			inPicture.y = int(std::floor(event.y * perUnit));
			handle(inPicture);
		}, timeoutMs);
	}

private:
	// Where a picture of this size goes in the drawable, in its middle. The
	// drawable has SDL's pixels, a whole number of them a unit: where that
	// is the output's scale, one a picture's pixel; where the output's
	// scale is fractional (SDL 2.26 knows only whole ones, and the
	// compositor shrinks what it draws at the next whole one), the picture
	// is stretched by as much as the compositor then shrinks it, so that it
	// shows at its own size.
	ScreenArea Placed(int32 width, int32 height) const
	{
		const Size drawable = fWindow->DrawableSize();
		const double stretch = Stretch();
		const int32 shownWidth = int32(std::lround(fSize.width * stretch));
		const int32 shownHeight = int32(std::lround(fSize.height * stretch));
		const int32 x = int32(std::lround((drawable.width - width * stretch) / 2));
		const int32 y = int32(std::lround((drawable.height - height * stretch) / 2));
		return {x, y, shownWidth, shownHeight};
	}

	// SDL's pixels a unit of the window: a whole number.
	double PixelsPerUnit() const
	{
		const Size window = fWindow->WindowSize();
		const Size drawable = fWindow->DrawableSize();
		return window.width > 0 && drawable.width > 0 ? double(drawable.width) / window.width : 1;
	}
	double Stretch() const
	{
		const double stretch = PixelsPerUnit() / fScale;
		return std::fabs(stretch - 1) < 1e-6 ? 1 : stretch;
	}

	Size fSize;
	bool fFullScreen;
	double fScale;
	SdlVideo fVideo;
	std::optional<SdlWindowCore> fWindow;
};

}  // namespace

std::unique_ptr<OwnWindow> OpenSdlTextureWindow(const WindowPlacement& placement, const std::string& driver,
	double scale)
{
	return std::make_unique<SdlTextureWindow>(placement, driver, scale);
}

}  // namespace saverhost
