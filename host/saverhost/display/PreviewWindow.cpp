// SPDX-License-Identifier: MIT
#include "display/PreviewWindow.h"

#include "frames/FrameLoop.h"
#include "addons/PreviewDraw.h"
#include "addons/SaverStop.h"
#include "signals/StopSignals.h"

namespace saverhost {

// Runs a preview from start to stop: the saver is started on the view before the sink begins, and
// stopped before the sink finishes.
void ShowPreview(BScreenSaver& saver, DisplaySink& sink, const std::string& addonName)
{
	PreviewView preview(sink.ViewSize());
	StartPreview(saver, *preview.view, addonName);
	{
		SaverStop stop(saver);
		sink.Begin(preview.raster, saver.TickSize());
		RunFrames({.saver = saver, .view = *preview.view, .raster = preview.raster, .sink = sink,
			.progressLabel = "saverhost preview"});
		stop.Stop();
	}
	// After a stop signal the sink's Finish is skipped.
	if (!StopRequested())
		sink.Finish();
}

}  // namespace saverhost
