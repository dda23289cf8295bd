// SPDX-License-Identifier: MIT
#ifndef QK_WEB_PAGE_RUN_H
#define QK_WEB_PAGE_RUN_H

#include <Bitmap.h>
#include <Message.h>
#include <ScreenSaver.h>
#include <View.h>
#include <Window.h>
#include <image.h>

#include <memory>
#include <string>
#include <vector>

namespace web {

// One run of the saver on the page, as saverhost runs it: the main screen
// set, the add-on loaded and its factory called with the settings, the view
// started, then one Draw per call. The saver's panel lives beside it in a
// window that is never shown, so that the page's sliders reach the saver as
// the panel's own slider messages, delivered on the page's one thread just
// before the next Draw.
//
// An rgb32 run's saver draws its frames straight into the view's raster:
// its work bitmap lies over the raster's pixels (host/ShownFrame.h), so that
// drawing it into the view copies nothing.
class PageRun {
public:
	~PageRun();

	// How the screen's bytes lie: as the kits' B_RGB32 (blue first), or in
	// the canvas's order (red, green, blue, alpha 255; shared::ToCanvasOrder)
	// under the same name, so that the wave, which only moves whole pixels,
	// leaves RGBA bytes in the raster and the page puts them on the canvas as
	// they are.
	enum class Order { kKits, kCanvas };

	// The screen (B_RGB32) becomes the main screen, and the view its size.
	// Null, with a reason, when the add-on cannot be loaded or refuses.
	static std::unique_ptr<PageRun> Start(std::unique_ptr<BBitmap> screen, Order order,
		BMessage* settings, std::string* error);

	// Delivers what the panel posted and draws the next frame. The frame's
	// number.
	int32 DrawNext();
	// Stops the saver and starts it again on the same screen and view, as a
	// host does between two runs: what the panel changed counts from here,
	// and the frames count from 0 again.
	bool Restart();
	// The last frame as RGBA bytes, width x height of them: the raster
	// itself in the canvas's order, else converted when first asked for (a
	// page that shows the view's own pixels, Frame(), never pays for it).
	const uint8* Rgba();
	// The view's own pixels (B_RGB32 in the run's order: blue, green, red,
	// alpha in memory, or red first), as the last Draw left them, and the
	// bytes from one row to the next.
	const uint8* Frame() const { return static_cast<const uint8*>(fRaster->Bits()); }
	int32 FrameStride() const { return fRaster->BytesPerRow(); }
	int32 Width() const { return fWidth; }
	int32 Height() const { return fHeight; }
	bigtime_t TickSize() const { return fSaver->TickSize(); }
	// Whether the saver's work bitmap lies over the view's raster now.
	bool DrawsIntoView() const;

	// Draws blocks of perBlock frames, the Draw calls alone timed; the
	// median of the blocks' milliseconds per Draw.
	double TimeDraws(int32 blocks, int32 perBlock);

	// The panel's sliders, in the panel's order.
	struct Control {
		std::string name;
		std::string label;
		int32 minimum;
		int32 maximum;
		int32 value;
	};
	std::vector<Control> Controls();
	// Moves a slider as a user would: it takes the value (clamped to its
	// limits) and sends its message. The value it took; false when the
	// panel has no slider of that name.
	bool MoveControl(const std::string& name, int32 value, int32* taken);

	// What the add-on saves of its settings now.
	bool SaveState(BMessage* into) const;

	// The panel's first page (its credits) as RGBA bytes, the page alone
	// without the tabs above it, and its text.
	std::vector<uint8> RenderCredits(int32* width, int32* height);
	std::string CreditsText();

private:
	PageRun() = default;
	bool StartSaver();

	image_id fImage = -1;
	BScreenSaver* fSaver = nullptr;
	std::unique_ptr<BBitmap> fRaster;
	std::unique_ptr<BView> fView;
	BWindow* fPanel = nullptr;
	BView* fPanelView = nullptr;
	int32 fWidth = 0;
	int32 fHeight = 0;
	int32 fFrame = 0;
	Order fOrder = Order::kKits;
	bool fStarted = false;
	std::vector<uint8> fRgba;
	int32 fRgbaFrame = -1;
};

}  // namespace web

#endif
