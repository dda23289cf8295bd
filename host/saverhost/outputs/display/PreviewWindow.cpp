// SPDX-License-Identifier: MIT
#include "outputs/display/PreviewWindow.h"

#include "core/FrameLoop.h"
#include "core/PreviewDraw.h"
#include "core/SaverStop.h"
#include "core/StopSignals.h"

namespace saverhost {

void ShowPreview(BScreenSaver& saver, DisplaySink& sink, const std::string& addonName)
{
	PreviewView preview(sink.ViewSize());
	StartPreview(saver, *preview.view, addonName);
	{
		// Made only after StartPreview has returned, so a refused start never gets this far. The
		// saver is stopped while the preview's view and raster still exist, and before the sink
		// finishes.
		SaverStop stop(saver);
		sink.Begin(preview.raster, saver.TickSize());
		RunFrames({.saver = saver, .view = *preview.view, .raster = preview.raster, .sink = sink,
			.progressLabel = "saverhost preview"});
		stop.Stop();
	}
	if (!StopRequested())
		sink.Finish();
}

}  // namespace saverhost
