// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_OWN_WINDOW_SINK_H
#define SAVERHOST_OWN_WINDOW_SINK_H

#include "frames/RunEnding.h"
#include "display/DisplaySink.h"
#include "display/OwnWindow.h"

#include <memory>

namespace saverhost {

// A run in a window of our own: full screen, ended like a screen saver, or
// an ordinary window, ended by a key or by closing it.
class OwnWindowSink : public DisplaySink {
public:
	// The window shows pictures of size; full screen it ends as a screen
	// saver does.
	OwnWindowSink(std::unique_ptr<OwnWindow> window, Size size);

	Size ViewSize() const override { return fSize; }
	std::unique_ptr<BBitmap> MakeRaster(BRect bounds, color_space space) override;
	BBitmap* NextRaster() override { return fWindow->NextPicture(); }
	void BeforeDraw(int32 endRow) override { fWindow->AwaitPicture(endRow); }
	void Begin(const BBitmap& raster, bigtime_t tickMicros) override;
	void Put(const BBitmap& raster, int32 frame) override;
	void Finish() override;
	bool EndRequested() override;
	void WaitUntil(std::chrono::steady_clock::time_point deadline) override;

private:
	void Pump();

	Size fSize;
	std::unique_ptr<OwnWindow> fWindow;
	RunEnding fEnding;
	const BBitmap* fLast = nullptr;
};

}  // namespace saverhost

#endif
