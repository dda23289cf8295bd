// SPDX-License-Identifier: MIT
#include "addons/PreviewDraw.h"

#include "core/Failure.h"
#include "core/Quoting.h"
#include "core/OutOfMemory.h"
#include "addons/SaverStop.h"

#include <host/ViewTarget.h>

namespace saverhost {

// Draws an add-on's preview into memory, with no window needed. PreviewView pairs a bitmap with a
// view that draws into it; the bounds are inclusive, so a width of 80 runs from 0 to 79.
// RenderPreview starts the saver, draws its frames and stops it, with each hook called through
// CallAddon.
PreviewView::PreviewView(Size size)
	:
	raster(BRect(0, 0, size.width - 1, size.height - 1), B_RGB32)
{
	if (raster.InitCheck() != B_OK)
		FailBitmap("", "a view of " + SizeText(size));
	view = std::make_unique<BView>(raster.Bounds(), "saverhost", B_FOLLOW_ALL, B_WILL_DRAW);
	kits::SetViewTarget(view.get(), &raster);
}

void StartPreview(BScreenSaver& saver, BView& view, const std::string& addonName)
{
	if (CallAddon("StartSaver", [&] { return saver.StartSaver(&view, true); }) != B_OK) {
		// A refused start is stopped too, before the failure is reported; if StopSaver throws,
		// that message ends the command instead.
		SaverStop stop(saver);
		stop.Stop();
		FailAddon(QuotedName(addonName) + " could not show its preview (StartSaver returned an error)");
	}
}

void RenderPreview(BScreenSaver& saver, BView& view, const std::string& addonName,
	int32 laterFrames)
{
	StartPreview(saver, view, addonName);
	// Made only after the start succeeded, since StartPreview stops a refused saver itself. If a
	// Draw fails, the guard's destructor stops the saver.
	SaverStop stop(saver);
	// The bound is inclusive: laterFrames of 3 draws frames 0, 1, 2 and 3.
	for (int32 frame = 0; frame <= laterFrames; frame++)
		CallAddon("Draw", [&] { saver.Draw(&view, frame); });
	stop.Stop();
}

}  // namespace saverhost
