// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_PREVIEW_DRAW_H
#define SAVERHOST_PREVIEW_DRAW_H

#include "core/Size.h"

#include <Bitmap.h>
#include <ScreenSaver.h>
#include <View.h>

#include <memory>
#include <string>

namespace saverhost {

// Draw calls after the first one, to show that later ticks leave the
// picture as it is.
const int32 kPreviewLaterFrames = 3;

// A view of the given size drawing into a B_RGB32 raster of its own; a
// size the kits cannot make ends with a Failure.
struct PreviewView {
	explicit PreviewView(Size size);
	BBitmap raster;
	std::unique_ptr<BView> view;
};

// Starts the saver's preview on view; a refused start stops the saver and
// ends with a Failure naming addonName.
void StartPreview(BScreenSaver& saver, BView& view, const std::string& addonName);

// Starts the saver's preview on view and draws frame 0, then frames 1 to
// laterFrames, then stops it; the picture is whatever the view's target
// holds afterwards. A refused start ends with a Failure naming addonName.
void RenderPreview(BScreenSaver& saver, BView& view, const std::string& addonName,
	int32 laterFrames = kPreviewLaterFrames);

}  // namespace saverhost

#endif
