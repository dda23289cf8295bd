// SPDX-License-Identifier: MIT
#include "display/DisplayBackend.h"

#include "core/Environment.h"
#include "core/Failure.h"
#include "core/Quoting.h"
#include "sdl/SdlTextureWindow.h"
#include "wayland/LayerWindow.h"
#include "wayland/ScreenCopy.h"
#include "wayland/WaylandConnection.h"

#include <memory>

namespace saverhost {

namespace {

// A Wayland compositor that lets a client cover each output (the layer
// shell) and, where it offers screen copies, read it: wlroots' and those
// like it. Its outputs are the monitors; a full run covers one with a layer
// surface of its own, and ordinary windows (a run in a window, the preview,
// the panel) open through SDL's Wayland driver.
class WaylandBackend : public DisplayBackend {
public:
	const char* Name() const override { return "Wayland"; }
	void Open() override { WaylandConnection::Get(); }
	std::string LossLine() override { return WaylandConnection::LossLine(); }

	std::vector<Monitor> Monitors() override
	{
		std::vector<Monitor> monitors;
		for (const WaylandOutput* output : WaylandConnection::Get().Outputs()) {
			const Size pixels = output->PixelSize();
			monitors.push_back({output->x, output->y, pixels.width, pixels.height, monitors.empty(), output->name});
		}
		return monitors;
	}
	std::string WhyNoMonitors() const override { return "the compositor lists no outputs"; }

	bool MonitorsComeAndGo() const override { return true; }
	bool MonitorsChanged(bool settle) override
	{
		WaylandConnection& connection = WaylandConnection::Get();
		if (settle)
			connection.RoundTrip("the outputs");
		if (!connection.OutputsChanged())
			return false;
		// What a new output says of itself comes right after it.
		connection.RoundTrip("the new outputs");
		return true;
	}

	std::optional<std::string> ScreenUnreadable() override
	{
		if (WaylandConnection::Get().ScreenCopy() == nullptr)
			return std::string("the Wayland compositor offers no screen copies (zwlr_screencopy_manager_v1)");
		return std::nullopt;
	}

	RunScreen ReadScreen(std::optional<color_space> space, std::optional<ScreenArea> monitor) override
	{
		WaylandConnection& connection = WaylandConnection::Get();
		return CopyOutput(connection, OutputAt(monitor ? monitor->x : 0, monitor ? monitor->y : 0, !monitor), space);
	}

	// 96 dots an inch a unit of the compositor's space, on the output a run
	// covers (or opens its window on).
	float TextDpi(ScreenPoint at) override { return float(96 * OutputAt(at.x, at.y, false).Scale()); }

	std::unique_ptr<OwnWindow> OpenWindow(const WindowPlacement& placement) override
	{
		const int x = placement.monitor ? placement.monitor->x : placement.originX;
		const int y = placement.monitor ? placement.monitor->y : placement.originY;
		// An ordinary window at the output's scale (SDL's window opens where
		// the compositor puts it: the output with its own scale is the one
		// at the picture's origin, or the one named).
		if (!placement.fullScreen)
			return OpenSdlTextureWindow(placement, "wayland", OutputAt(x, y, false).Scale());
		return OpenLayerWindow(WaylandConnection::Get(), OutputAt(x, y, false), placement);
	}

private:
	// The output that lies at (x, y) of the compositor's space, or the
	// first (the primary one).
	static const WaylandOutput& OutputAt(int x, int y, bool primary)
	{
		const std::vector<WaylandOutput*> outputs = WaylandConnection::Get().Outputs();
		if (outputs.empty())
			FailDisplay("the Wayland compositor lists no outputs");
		if (!primary) {
			for (const WaylandOutput* output : outputs) {
				if (output->x == x && output->y == y)
					return *output;
			}
			for (const WaylandOutput* output : outputs) {
				if (x >= output->x && y >= output->y && x < output->x + output->logicalWidth
					&& y < output->y + output->logicalHeight)
					return *output;
			}
		}
		return *outputs.front();
	}
};

// WAYLAND_DISPLAY names a compositor with the layer shell; windows someone
// else made are X11's.
bool Serves(const DisplayNeeds& needs)
{
	return !needs.existingWindow && WaylandConnection::LayerShellOffered();
}

std::unique_ptr<DisplayBackend> Make()
{
	return std::make_unique<WaylandBackend>();
}

}  // namespace

const BackendEntry kWaylandBackend = {"wayland", Serves, Make};

}  // namespace saverhost
