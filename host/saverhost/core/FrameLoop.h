#ifndef SAVERHOST_FRAME_LOOP_H
#define SAVERHOST_FRAME_LOOP_H

#include "core/FrameSink.h"

#include <Bitmap.h>
#include <ScreenSaver.h>
#include <View.h>

#include <functional>
#include <string>

namespace saverhost {

// How a run ended.
struct LoopResult {
	int32 framesDrawn = 0;
	bool endedByUser = false;
	// A stop signal or the display going away ended it.
	bool stopped = false;
	// From the start of the first Draw to the start of the last one.
	double drawingSeconds = 0;

	// Frames per second over the run; 0 with fewer than two frames.
	double FramesPerSecond() const
	{
		return framesDrawn > 1 && drawingSeconds > 0 ? (framesDrawn - 1) / drawingSeconds : 0;
	}
};

// The one place that drives a started saver: Draw(view, 0), Draw(view, 1),
// ... and after each call hands the view's raster to the sink. It stops
// after frames calls (0: no limit), when a stop signal came or the display
// went away, when the sink reports input from the user, or when the sink
// fails (false, with the sink's reason). A paced sink gets the saver's tick
// between Draw calls, or shortestTick when that is longer. afterDraw, when
// given, runs after each Draw and before the sink takes the raster (the
// frame rate drawn over the picture).
bool RunFrames(BScreenSaver& saver, BView& view, const BBitmap& raster, FrameSink& sink,
	int32 frames, const std::string& progressLabel, LoopResult* result, std::string* error,
	bigtime_t shortestTick = 0, const std::function<void()>& afterDraw = {});

}  // namespace saverhost

#endif
