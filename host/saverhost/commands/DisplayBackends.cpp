/*
 * Picks the window that a display target is shown in: a sink on an existing X window, or a new SDL
 * window wrapped in a sink of its own.
 */
#include "core/Failure.h"

#include "commands/DisplayBackends.h"

#include "outputs/display/OwnWindowSink.h"
#include "sdl/SdlWindow.h"
#include "x11/ExistingWindowSink.h"

namespace saverhost {

std::unique_ptr<OwnWindow> OpenOwnWindow(const WindowPlacement& placement)
{
	return std::make_unique<SdlWindow>(placement);
}

std::unique_ptr<DisplaySink> MakeDisplaySink(const DisplayTarget& target, Size screenSize, BPoint origin,
	std::shared_ptr<PictureMemory> memory)
{
	// The screen size, origin and memory have no part here; only the window id is passed on.
	if (target.kind == DisplayTarget::kExistingWindow)
		return std::make_unique<ExistingWindowSink>(target.windowId);
	WindowPlacement placement;
	placement.title = target.title;
	placement.size = screenSize;
	placement.fullScreen = target.kind == DisplayTarget::kFullScreen;
	placement.originX = static_cast<int>(origin.x);
	placement.originY = static_cast<int>(origin.y);
	// An ordinary window is not given the memory; only a full-screen one takes it over.
	if (placement.fullScreen)
		placement.memory = std::move(memory);
	return std::make_unique<OwnWindowSink>(OpenOwnWindow(placement), screenSize);
}

}  // namespace saverhost
