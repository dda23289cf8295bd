// SPDX-License-Identifier: MIT
#include "outputs/display/Backends.h"

#include "outputs/display/OwnWindowSink.h"

namespace saverhost {

// Chooses what shows a command's frames: a sink on an existing window, or an SDL window wrapped in
// an OwnWindowSink.
std::unique_ptr<OwnWindow> OpenOwnWindow(const WindowPlacement& placement)
{
	return OpenSdlWindow(placement);
}

std::unique_ptr<DisplaySink> MakeDisplaySink(const DisplayTarget& target, Size screenSize, BPoint origin,
	std::shared_ptr<PictureMemory> memory)
{
	// screenSize, origin and memory play no part for an existing window.
	if (target.kind == DisplayTarget::kExistingWindow)
		return MakeExistingWindowSink(target.windowId, target.monitor);
	WindowPlacement placement;
	placement.title = target.title;
	placement.size = screenSize;
	placement.fullScreen = target.kind == DisplayTarget::kFullScreen;
	// The cast drops the fraction: 1920.7 becomes 1920.
	placement.originX = static_cast<int>(origin.x);
	placement.originY = static_cast<int>(origin.y);
	placement.monitor = target.monitor;
	if (placement.fullScreen)
		placement.memory = std::move(memory);
	return std::make_unique<OwnWindowSink>(OpenOwnWindow(placement), screenSize);
}

}  // namespace saverhost
