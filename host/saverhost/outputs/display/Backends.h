// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_BACKENDS_H
#define SAVERHOST_BACKENDS_H

#include "core/PictureMemory.h"
#include "core/Size.h"
#include "outputs/display/DisplayPlan.h"
#include "outputs/display/DisplaySink.h"
#include "outputs/display/OwnWindow.h"

#include <Point.h>

#include <memory>
#include <optional>

namespace saverhost {

// What shows a command on a display. The back-ends' entries are declared
// here and defined in their own folders, which include this one and never
// the other way round: an existing window is drawn in with Xlib (x11/), a
// window of our own opens through SDL (sdl/).
// An existing window (0: the root), or a monitor's part of it.
std::unique_ptr<DisplaySink> MakeExistingWindowSink(unsigned long windowId,
	std::optional<ScreenArea> area = std::nullopt);  // x11/
std::unique_ptr<OwnWindow> OpenSdlWindow(const WindowPlacement& placement);    // sdl/

// A window of our own, opened hidden; a Failure (the add-on failed) when the
// display cannot be drawn on.
std::unique_ptr<OwnWindow> OpenOwnWindow(const WindowPlacement& placement);

// The sink for a command's frames on the display it planned: the existing
// window (0: the root), or a window of our own showing pictures of
// screenSize, full screen over the monitor that holds origin (where the
// picture was read). memory, the memory the picture lies in, goes to a
// full-screen window only.
std::unique_ptr<DisplaySink> MakeDisplaySink(const DisplayTarget& target, Size screenSize,
	BPoint origin = BPoint(0, 0), std::shared_ptr<PictureMemory> memory = nullptr);

}  // namespace saverhost

#endif
