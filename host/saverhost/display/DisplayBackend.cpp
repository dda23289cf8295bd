// SPDX-License-Identifier: MIT
#include "display/DisplayBackend.h"

#include "core/Failure.h"
#include "display/OwnWindowSink.h"

namespace saverhost {

// Only a back-end that draws into existing windows is chosen for them.
std::unique_ptr<DisplaySink> DisplayBackend::ExistingWindowSink(unsigned long, std::optional<ScreenArea>)
{
	// Fails instead of returning null, so MakeDisplaySink hands on no null sink from a back-end
	// that lacks an override.
	FailDisplay(std::string(Name()) + " cannot draw into a window someone else made");
}

RunScreen DisplayBackend::ReadWindowScreen(unsigned long, std::optional<color_space>, bool, std::unique_ptr<KeptScreen>*)
{
	FailDisplay(std::string(Name()) + " cannot read what lies under a window someone else made");
}

std::optional<color_space> DisplayBackend::ShownColorSpace(unsigned long)
{
	return std::nullopt;
}

std::unique_ptr<BackendHold> DisplayBackend::CoverUncovered(const std::vector<Monitor>&, bool)
{
	// Null is also the answer when nothing needs covering, so callers need no separate case.
	return nullptr;
}

std::unique_ptr<DisplaySink> MakeDisplaySink(DisplayBackend& backend, const DisplayTarget& target, Size screenSize,
	BPoint origin, std::shared_ptr<PictureMemory> memory)
{
	// This path leaves screenSize, origin and memory unused: the window exists already, and only
	// its id and the monitor's area matter.
	if (target.kind == DisplayTarget::kExistingWindow)
		return backend.ExistingWindowSink(target.windowId, target.monitor);
	WindowPlacement placement;
	placement.title = target.title;
	placement.size = screenSize;
	placement.fullScreen = target.kind == DisplayTarget::kFullScreen;
	placement.originX = static_cast<int>(origin.x);
	placement.originY = static_cast<int>(origin.y);
	placement.monitor = target.monitor;
	// For an ordinary window placement.memory stays unset, and this function's share of the memory
	// is dropped on return.
	if (placement.fullScreen)
		placement.memory = std::move(memory);
	// The window is opened first, so a failure there leaves no sink behind.
	return std::make_unique<OwnWindowSink>(backend.OpenWindow(placement), screenSize);
}

}  // namespace saverhost
