#include "core/FrameLoop.h"

#include "core/Progress.h"

#include <host/ViewTarget.h>
#include "core/StopSignals.h"

#include <algorithm>
#include <chrono>

namespace saverhost {

bool RunFrames(BScreenSaver& saver, BView& view, const BBitmap& raster, FrameSink& sink,
	int32 frames, const std::string& progressLabel, LoopResult* result, std::string* error,
	bigtime_t shortestTick, const std::function<void()>& afterDraw)
{
	using Clock = std::chrono::steady_clock;
	*result = LoopResult();
	// A window shows its own progress.
	Progress progress(progressLabel, sink.Paced() ? -1 : frames);
	Clock::time_point next = Clock::now();
	Clock::time_point first = next;
	for (int32 frame = 0; frames == 0 || frame < frames; frame++) {
		if (sink.Paced() && frame > 0) {
			const bigtime_t tick = std::max<bigtime_t>({saver.TickSize(), shortestTick, 0});
			next += std::chrono::microseconds(tick);
			sink.WaitUntil(next);
			// A slow frame delays the next one instead of bunching them up.
			if (Clock::now() > next)
				next = Clock::now();
		}
		if (StopRequested()) {
			result->stopped = true;
			break;
		}
		if (sink.EndRequested()) {
			result->endedByUser = true;
			break;
		}
		Clock::time_point start = Clock::now();
		if (frame == 0)
			first = start;
		// The saver may compute first and draw last: the sink's wait comes
		// only when the view is drawn into.
		kits::BeforeNextDrawInto(&raster, [&sink]() { sink.BeforeDraw(); });
		saver.Draw(&view, frame);
		kits::BeforeNextDrawInto(&raster, {});
		result->framesDrawn = frame + 1;
		result->drawingSeconds = std::chrono::duration<double>(start - first).count();
		if (afterDraw)
			afterDraw();
		if (!sink.Put(raster, frame, error))
			return false;
		if (!sink.Paced())
			progress.Update(frame + 1);
		if (frame == INT32_MAX)
			break;
	}
	return true;
}

}  // namespace saverhost
