/*
 * Drives a started saver through its frames, handing the raster to the sink after each Draw. It
 * returns false only when the sink fails; a user's stop still returns true, with endedByUser set.
 */
#include "FrameLoop.h"

#include "Progress.h"

#include <chrono>
#include <thread>

namespace saverhost {

bool RunFrames(BScreenSaver& saver, BView& view, const BBitmap& raster, FrameSink& sink,
	int32 frames, const std::string& progressLabel, LoopResult* result, std::string* error)
{
	using Clock = std::chrono::steady_clock;
	*result = LoopResult();
	Progress progress(progressLabel, frames);
	Clock::time_point next = Clock::now();
	for (int32 frame = 0; frames == 0 || frame < frames; frame++) {
		if (sink.EndRequested()) {
			result->endedByUser = true;
			break;
		}
		// Frame 0 is drawn at once. With a tick of 50000 microseconds, frame 1 waits until 50 ms
		// after the start; a zero or negative tick adds no wait.
		if (sink.Paced() && frame > 0) {
			bigtime_t tick = saver.TickSize();
			next += std::chrono::microseconds(tick > 0 ? tick : 0);
			std::this_thread::sleep_until(next);
			// A slow frame delays the next one instead of bunching them up.
			if (Clock::now() > next)
				next = Clock::now();
		}
		saver.Draw(&view, frame);
		result->framesDrawn = frame + 1;
		if (!sink.Put(raster, frame, error))
			return false;
		progress.Update(frame + 1);
		if (frame == INT32_MAX)
			break;
	}
	return true;
}

}  // namespace saverhost
