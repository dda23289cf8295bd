// SPDX-License-Identifier: MIT
// Before Xlib, whose Status macro would clash with Failure::Status.
#include "core/Failure.h"

#include "display/DisplayBackend.h"

#include "core/Environment.h"
#include "x11/ExistingWindowSink.h"
#include "sdl/SdlLibrary.h"
#include "x11/DisplayConnection.h"
#include "x11/Monitors.h"
#include "x11/TextDpi.h"
#include "x11/UncoveredCover.h"
#include "x11/X11Backend.h"
#include "x11/X11Screens.h"
#include "x11/X11Window.h"
#include "x11/XScreenSaverResources.h"

#include <memory>

namespace saverhost {

namespace {

// SDL loading on a thread of its own while the screen is read.
class SdlLoading : public BackendHold {
	SdlPreload fPreload;
};

// The X display DISPLAY (or --display) names: Xlib for the screen, the
// monitors (RandR), existing windows and the presenter; SDL opens our own
// windows.
class X11Backend : public DisplayBackend {
public:
	const char* Name() const override { return "X11"; }
	void Open() override { RequireDisplay(); }
	std::string LossLine() override { return X11LossLine(); }
	std::vector<Monitor> Monitors() override { return ListMonitors(RequireDisplay()); }

	RunScreen ReadScreen(std::optional<color_space> space, std::optional<ScreenArea> monitor) override
	{
		return CaptureMainScreen(space, monitor);
	}

	float TextDpi(ScreenPoint) override { return ScreenTextDpi(RequireDisplay()); }

	ResourceLookup ImageResources() override { return XScreenSaverResourceLookup(RequireDisplay()); }

	std::unique_ptr<BackendHold> PrepareWindows() override { return std::make_unique<SdlLoading>(); }

	std::unique_ptr<OwnWindow> OpenWindow(const WindowPlacement& placement) override
	{
		return OpenX11Window(placement);
	}

	bool DrawsIntoExistingWindows() const override { return true; }

	std::unique_ptr<DisplaySink> ExistingWindowSink(unsigned long window, std::optional<ScreenArea> area) override
	{
		return MakeExistingWindowSink(window, area);
	}

	RunScreen ReadWindowScreen(unsigned long window, std::optional<color_space> space, bool uncover,
		std::unique_ptr<KeptScreen>* kept) override
	{
		return saverhost::ReadWindowScreen(window, space, uncover, kept);
	}

	std::optional<color_space> ShownColorSpace(unsigned long window) override
	{
		return saverhost::ShownColorSpace(window);
	}

	std::unique_ptr<BackendHold> CoverUncovered(const std::vector<Monitor>& monitors, bool root) override
	{
		if (root) {
			BlackenUncovered(monitors);
			return nullptr;
		}
		return MakeUncoveredCover(monitors);
	}
};

bool Serves(const DisplayNeeds&)
{
	return EnvSet("DISPLAY");
}

std::unique_ptr<DisplayBackend> Make()
{
	return std::make_unique<X11Backend>();
}

}  // namespace

const BackendEntry kX11Backend = {"x11", Serves, Make};

ResourceLookup XScreenSaverFileResources()
{
	return XScreenSaverResourceLookup(nullptr);
}

}  // namespace saverhost
