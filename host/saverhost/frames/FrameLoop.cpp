// SPDX-License-Identifier: MIT
#include "frames/FrameLoop.h"

#include "addons/AddonCalls.h"

#include "frames/Progress.h"
#include "frames/RateLine.h"
#include "signals/StopSignals.h"

#include <host/BitmapMemory.h>
#include <host/ViewTarget.h>

#include <algorithm>
#include <chrono>

namespace saverhost {

LoopResult RunFrames(const FrameRun& run)
{
	using Clock = std::chrono::steady_clock;
	LoopResult result;
	FrameSink& sink = run.sink;
	// A window shows its own progress.
	Progress progress(run.progressLabel, sink.Paced() ? -1 : run.frames);
	Clock::time_point next = Clock::now();
	Clock::time_point first = next;
	for (int32 frame = 0; run.frames == 0 || frame < run.frames; frame++) {
		if (sink.Paced() && frame > 0) {
			const bigtime_t tick = std::max<bigtime_t>({run.saver.TickSize(), run.shortestTick, 0});
			next += std::chrono::microseconds(tick);
			sink.WaitUntil(next);
			// A slow frame delays the next one instead of bunching them up.
			if (Clock::now() > next)
				next = Clock::now();
		}
		if (StopRequested()) {
			result.stopped = true;
			break;
		}
		if (sink.EndRequested()) {
			result.endedByUser = true;
			break;
		}
		if (run.until && Clock::now() >= *run.until) {
			result.timeUp = true;
			break;
		}
		Clock::time_point start = Clock::now();
		if (frame == 0)
			first = start;
		// A sink whose display holds each frame until it lets it go hands out
		// the raster of this one.
		BBitmap* raster = sink.NextRaster();
		if (raster == nullptr)
			raster = &run.raster;
		if (kits::ViewTarget(&run.view) != raster)
			kits::SetViewTarget(&run.view, raster);
		// The saver may compute first and draw last: the sink's wait comes
		// only when the view is drawn into, or when a saver whose frame is
		// the view's raster writes its rows.
		kits::BeforeNextDrawIntoRows(raster, [&sink](int32 endRow) { sink.BeforeDraw(endRow); });
		CallAddon("Draw", [&] { run.saver.Draw(&run.view, frame); });
		kits::BeforeNextDrawIntoRows(raster, {});
		result.framesDrawn = frame + 1;
		result.drawingSeconds = std::chrono::duration<double>(start - first).count();
		NoteFramesDrawn(result.framesDrawn, result.drawingSeconds);
		if (run.afterDraw)
			run.afterDraw(*raster);
		sink.Put(*raster, frame);
		// The first frame is made: what its buffers cost to touch first is
		// paid, and huge pages pay from here on.
		if (frame == 0)
			kits::SettleBitmapPages();
		if (!sink.Paced())
			progress.Update(frame + 1);
		if (frame == INT32_MAX)
			break;
	}
	return result;
}

}  // namespace saverhost
