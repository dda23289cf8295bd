#ifndef SAVERHOST_X11_EXISTING_WINDOW_SINK_H
#define SAVERHOST_X11_EXISTING_WINDOW_SINK_H

#include "core/RunEnding.h"
#include "outputs/display/DisplaySink.h"
#include "x11/ShmSegment.h"
#include "x11/X11Presenter.h"

#include <X11/Xlib.h>

#include <memory>

namespace saverhost {

// A window that someone else made and owns, such as the one xscreensaver
// hands to a hack, or the root (window 0): drawn in with plain Xlib on the
// command's own connection, its input left to its owner. The run follows
// the window's size. A window that is gone ends the command with a Failure
// (bad input), one that cannot be drawn on with a Failure (the add-on
// failed).
class ExistingWindowSink : public DisplaySink {
public:
	explicit ExistingWindowSink(unsigned long windowId);
	~ExistingWindowSink() override;

	Size ViewSize() const override { return fSize; }
	bool Resized() const override { return fResized; }
	std::unique_ptr<BBitmap> MakeRaster(BRect bounds, color_space space) override;
	void BeforeDraw() override { fPresenter.AwaitImage(); }
	void OfferPictureMemory(std::shared_ptr<PictureMemory> memory) override;
	void Begin(const BBitmap& raster, bigtime_t tickMicros) override;
	void Put(const BBitmap& raster, int32 frame) override;
	void Finish() override { fPresenter.Close(); }
	bool EndRequested() override;
	void WaitUntil(std::chrono::steady_clock::time_point deadline) override;

private:
	void Pump();

	RunEnding fEnding;
	Display* fDisplay = nullptr;
	Window fWindow = 0;
	Size fSize = {0, 0};
	bool fResized = false;
	std::shared_ptr<ShmSegment> fOffered;
	X11Presenter fPresenter;
};

}  // namespace saverhost

#endif
