// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_FRAME_LOOP_H
#define SAVERHOST_FRAME_LOOP_H

#include "frames/FrameSink.h"

#include <Bitmap.h>
#include <ScreenSaver.h>
#include <View.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace saverhost {

// How a run ended.
struct LoopResult {
	int32 framesDrawn = 0;
	bool endedByUser = false;
	// A stop signal or the display going away ended it.
	bool stopped = false;
	// The time given to it was up.
	bool timeUp = false;
	// From the start of the first Draw to the start of the last one.
	double drawingSeconds = 0;

	// Frames per second over the run; 0 with fewer than two frames.
	double FramesPerSecond() const
	{
		return framesDrawn > 1 && drawingSeconds > 0 ? (framesDrawn - 1) / drawingSeconds : 0;
	}
};

// A started saver and where its frames go.
struct FrameRun {
	BScreenSaver& saver;
	BView& view;
	BBitmap& raster;        // the view's, unless the sink hands out the frames' (FrameSink::NextRaster)
	FrameSink& sink;
	int32 frames = 0;       // 0: no limit
	std::string progressLabel;
	// A paced sink gets the saver's tick between Draw calls, or this when it
	// is longer.
	bigtime_t shortestTick = 0;
	// When given, runs after each Draw and before the sink takes the raster
	// the frame was drawn into (the frame rate drawn over the picture).
	std::function<void(BBitmap& raster)> afterDraw = {};
	// When given, no frame is drawn from then on (a picture's time is up).
	std::optional<std::chrono::steady_clock::time_point> until = {};
};

// The loop of every run and of the preview on a display: Draw(view, 0),
// Draw(view, 1), ... and after each call the view's raster goes to the
// sink. It stops after the run's frames, when its time is up, when a stop
// signal came or the display went away, or when the sink reports input from
// the user; a sink that fails ends it with its Failure. (A preview into a file draws its few
// frames itself: RenderPreview.)
LoopResult RunFrames(const FrameRun& run);

}  // namespace saverhost

#endif
