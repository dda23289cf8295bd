// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_FRAME_SINK_H
#define SAVERHOST_FRAME_SINK_H

#include <Bitmap.h>
#include <SupportDefs.h>

#include <chrono>
#include <memory>
#include <thread>

namespace saverhost {

// Where the frames of a run go: a file, a folder of images, nothing, or (for
// a display) a window. The frame loop owns the Draw calls; a sink only takes
// the view's pixels after each one, and may ask the loop to end (input in a
// window).
class FrameSink {
public:
	virtual ~FrameSink() = default;

	// The raster for the view the saver draws into, made before the saver
	// starts. A sink may hand out memory its output reads directly (an image
	// the display server reads); the raster must go before the sink finishes.
	virtual std::unique_ptr<BBitmap> MakeRaster(BRect bounds, color_space space)
	{
		return std::make_unique<BBitmap>(bounds, space);
	}

	// Once, after the saver started: the view's raster and the saver's tick.
	// A sink that cannot take the frames ends the command with a Failure,
	// here and in Put and Finish.
	virtual void Begin(const BBitmap& raster, bigtime_t tickMicros) = 0;

	// Before each Draw: the raster the frame is to be drawn into, where the
	// sink's output holds each frame until it lets it go (a pool of the
	// display's buffers, in the raster's shape); null for the view's own.
	virtual BBitmap* NextRaster() { return nullptr; }

	// Before the saver draws into the raster in each Draw: a sink whose
	// output may still be reading it waits here until it has. A copy into
	// the raster from the top asks for the rows up to endRow only (or
	// INT32_MAX, all of them), so that it can follow an output that reads
	// from the top.
	virtual void BeforeDraw(int32 endRow) { (void)endRow; }

	// The raster after Draw(view, frame) returned.
	virtual void Put(const BBitmap& raster, int32 frame) = 0;

	// Once, after the saver stopped; writes what the sink collected.
	virtual void Finish() = 0;

	// Whether the user asked to end the run (checked before each Draw).
	virtual bool EndRequested() { return false; }

	// Whether Draw calls are spaced by the saver's tick (a window) or made as
	// fast as they come (files).
	virtual bool Paced() const { return false; }

	// A paced sink's wait for the next tick; a window keeps answering its
	// events meanwhile and may return early when the run is to end.
	virtual void WaitUntil(std::chrono::steady_clock::time_point deadline)
	{
		std::this_thread::sleep_until(deadline);
	}
};

}  // namespace saverhost

#endif
