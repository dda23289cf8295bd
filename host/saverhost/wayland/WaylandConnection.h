// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_WAYLAND_CONNECTION_H
#define SAVERHOST_WAYLAND_CONNECTION_H

#include "core/Size.h"

#include <wayland-client.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wp_viewporter;
struct zwlr_layer_shell_v1;
struct zwlr_screencopy_manager_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace saverhost {

// How long the compositor is given to answer (connecting, a round trip, a
// screen copy): one that does not answer must not hold a command.
const int kWaylandAnswerMs = 5000;

// One output of the compositor, as wl_output and xdg-output tell it.
struct WaylandOutput {
	wl_output* output = nullptr;
	uint32_t global = 0;         // its registry name
	zxdg_output_v1* xdg = nullptr;
	std::string name;            // "HDMI-A-1"
	int x = 0, y = 0;            // where it lies in the compositor's space
	int logicalWidth = 0, logicalHeight = 0;
	int modeWidth = 0, modeHeight = 0;  // its current mode, in pixels, untransformed
	int32_t scale = 1;
	int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
	bool gone = false;           // removed from the registry

	// Its size in pixels as it shows them (the mode, turned by the transform).
	Size PixelSize() const;
	// Its pixels a unit of the compositor's space: the scale, fractional
	// ones too (from the logical size), 1 where it says nothing.
	double Scale() const;
};

// The compositor WAYLAND_DISPLAY names, connected once for the whole
// command, and the globals saverhost uses. Every wait on it is bounded by
// kWaylandAnswerMs and ends early on a stop; the compositor going away is
// noted as the display lost (signals/StopSignals.h), and a stop not obeyed
// in time cuts the connection.
class WaylandConnection {
public:
	// The command's connection, connected (and its globals and outputs
	// read) on first use; a Failure (the display's) when it cannot be.
	static WaylandConnection& Get();
	// Whether a compositor is there that offers the layer shell: connects
	// once, within a bound, and says nothing when it cannot.
	static bool LayerShellOffered();

	wl_display* Display() const { return fDisplay; }
	wl_compositor* Compositor() const { return fCompositor; }
	wl_shm* Shm() const { return fShm; }
	wl_seat* Seat() const { return fSeat; }
	zwlr_layer_shell_v1* LayerShell() const { return fLayerShell; }
	zwlr_screencopy_manager_v1* ScreenCopy() const { return fScreenCopy; }
	wp_viewporter* Viewporter() const { return fViewporter; }
	bool ShmFormat(uint32_t format) const;

	// The outputs, in the order the compositor listed them; those removed
	// are marked gone until the next call.
	std::vector<WaylandOutput*> Outputs();
	// Whether outputs came or went since the last call (reads what came
	// meanwhile without waiting).
	bool OutputsChanged();

	// Sends what was asked and waits until the compositor has answered all
	// of it; a Failure (the display's) naming what was waited for when it
	// does not answer in time or went away.
	void RoundTrip(const std::string& what);
	// Sends what was asked, then reads and dispatches what has come,
	// waiting up to timeoutMs for it; false once the compositor is gone
	// (noted as the display lost) or a stop came.
	bool Dispatch(int timeoutMs);
	// Waits until done() holds, dispatching, within kWaylandAnswerMs; a
	// Failure (the display's) naming what was waited for otherwise.
	void WaitFor(const std::function<bool()>& done, const std::string& what);

	// The line that says the compositor went away.
	static std::string LossLine();

	// Called with each new seat capability set, for the window's input.
	std::function<void(wl_seat*, uint32_t capabilities)> onSeatCapabilities;
	uint32_t SeatCapabilities() const { return fSeatCapabilities; }

	// The registry's and the seat's events (from their listeners).
	void OnGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
	void OnGlobalRemove(uint32_t name);
	void OnSeatCapabilities(wl_seat* seat, uint32_t capabilities);

	~WaylandConnection();
	WaylandConnection(const WaylandConnection&) = delete;
	WaylandConnection& operator=(const WaylandConnection&) = delete;

private:
	WaylandConnection() = default;
	bool Connect(std::string* why);
	[[noreturn]] void FailLost(const std::string& what);

	void AddOutput(uint32_t name, uint32_t version);
	void WatchXdgOutput(WaylandOutput& output);

	wl_display* fDisplay = nullptr;
	wl_registry* fRegistry = nullptr;
	wl_compositor* fCompositor = nullptr;
	wl_shm* fShm = nullptr;
	wl_seat* fSeat = nullptr;
	uint32_t fSeatCapabilities = 0;
	zwlr_layer_shell_v1* fLayerShell = nullptr;
	zwlr_screencopy_manager_v1* fScreenCopy = nullptr;
	wp_viewporter* fViewporter = nullptr;
	zxdg_output_manager_v1* fXdgOutputs = nullptr;
	std::vector<uint32_t> fShmFormats;
	std::vector<std::unique_ptr<WaylandOutput>> fOutputs;
	bool fOutputsChanged = false;
	int fFd = -1;
};

}  // namespace saverhost

#endif
