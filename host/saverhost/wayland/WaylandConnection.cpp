// SPDX-License-Identifier: MIT
#include "wayland/WaylandConnection.h"

#include "core/Environment.h"
#include "core/Failure.h"
#include "core/Quoting.h"
#include "signals/StopSignals.h"

#include <viewporter-client-protocol.h>
#include <wlr-layer-shell-unstable-v1-client-protocol.h>
#include <wlr-screencopy-unstable-v1-client-protocol.h>
#include <xdg-output-unstable-v1-client-protocol.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstring>
#include <optional>

#include <poll.h>

namespace saverhost {

namespace {

// The versions saverhost speaks; a compositor's older ones are taken.
const uint32_t kCompositorVersion = 4;
// Version 4 is the first with the name event that OutputName takes; from an older compositor the
// name comes through xdg-output.
const uint32_t kOutputVersion = 4;
// The seat's pointer, keyboard and touch objects inherit this version, so it also bounds which
// events their listeners can get.
const uint32_t kSeatVersion = 7;
const uint32_t kLayerShellVersion = 4;
const uint32_t kScreenCopyVersion = 3;
const uint32_t kXdgOutputVersion = 3;

// The command's connection, left to the process's end: nothing after the
// command needs the compositor, and the end closes the socket (a disconnect
// would leave every global's object behind, unreachable).
WaylandConnection* gConnection = nullptr;
// Why the first attempt failed. Get fails again with it at once, instead of trying (and perhaps
// waiting) a second time.
std::optional<std::string> gConnectFailure;

// Binding above the offered version is a protocol error, so the lower of the two is taken: offered
// 6 with ours 4 binds 4, offered 2 binds 2.
template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered, uint32_t ours)
{
	return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, ours)));
}

// The data here is the connection's list of formats, not the connection itself.
void ShmFormatEvent(void* data, wl_shm*, uint32_t format)
{
	static_cast<std::vector<uint32_t>*>(data)->push_back(format);
}
const wl_shm_listener kShmListener = {ShmFormatEvent};

// wl_output's events, into its WaylandOutput.
void OutputGeometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
	int32_t transform)
{
	static_cast<WaylandOutput*>(data)->transform = transform;
}
// An output may list several modes; only the one flagged as current is kept.
void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
{
	if ((flags & WL_OUTPUT_MODE_CURRENT) == 0)
		return;
	auto* output = static_cast<WaylandOutput*>(data);
	output->modeWidth = width;
	output->modeHeight = height;
}
void OutputDone(void*, wl_output*) {}
void OutputScale(void* data, wl_output*, int32_t factor)
{
	static_cast<WaylandOutput*>(data)->scale = factor;
}
void OutputName(void* data, wl_output*, const char* name)
{
	static_cast<WaylandOutput*>(data)->name = name;
}
void OutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone, OutputScale, OutputName,
	OutputDescription};

// xdg-output's: where the output lies in the compositor's space, and its
// logical size (a fractional scale shows only there).
void XdgPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y)
{
	auto* output = static_cast<WaylandOutput*>(data);
	output->x = x;
	output->y = y;
}
void XdgSize(void* data, zxdg_output_v1*, int32_t width, int32_t height)
{
	auto* output = static_cast<WaylandOutput*>(data);
	output->logicalWidth = width;
	output->logicalHeight = height;
}
void XdgDone(void*, zxdg_output_v1*) {}
// Only fills a gap: a name from wl_output overwrites this one, whichever comes first.
void XdgName(void* data, zxdg_output_v1*, const char* name)
{
	auto* output = static_cast<WaylandOutput*>(data);
	if (output->name.empty())
		output->name = name;
}
void XdgDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener = {XdgPosition, XdgSize, XdgDone, XdgName, XdgDescription};

void SeatCapabilities(void* data, wl_seat* seat, uint32_t capabilities);
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

const wl_registry_listener kRegistryListener = {
	[](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
		static_cast<WaylandConnection*>(data)->OnGlobal(registry, name, interface, version);
	},
	[](void* data, wl_registry*, uint32_t name) { static_cast<WaylandConnection*>(data)->OnGlobalRemove(name); }};

void SeatCapabilities(void* data, wl_seat* seat, uint32_t capabilities)
{
	static_cast<WaylandConnection*>(data)->OnSeatCapabilities(seat, capabilities);
}

// Falls back to the name libwayland itself uses when none is set, so messages name the display
// that was tried. The result is never empty, which Connect relies on when it looks at the first
// character.
std::string DisplayName()
{
	const std::string name = EnvValue("WAYLAND_DISPLAY");
	return name.empty() ? "wayland-0" : name;
}

}  // namespace

// A quarter turn, flipped or not, swaps the sides: a 1920x1080 mode turned by 90 shows as
// 1080x1920. Half turns leave them as they are.
Size WaylandOutput::PixelSize() const
{
	const bool turned = transform == WL_OUTPUT_TRANSFORM_90 || transform == WL_OUTPUT_TRANSFORM_270
		|| transform == WL_OUTPUT_TRANSFORM_FLIPPED_90 || transform == WL_OUTPUT_TRANSFORM_FLIPPED_270;
	return turned ? Size{modeHeight, modeWidth} : Size{modeWidth, modeHeight};
}

// Taken from the widths when both are known: 3840 pixels over 2560 logical units is 1.5, which the
// whole-number wl_output scale cannot say. That scale is used only without them.
double WaylandOutput::Scale() const
{
	const Size pixels = PixelSize();
	if (logicalWidth > 0 && pixels.width > 0)
		return double(pixels.width) / logicalWidth;
	return scale > 0 ? scale : 1;
}

WaylandConnection& WaylandConnection::Get()
{
	if (gConnection)
		return *gConnection;
	if (gConnectFailure)
		FailDisplay(*gConnectFailure);
	// Owned here until Connect succeeds, so that a failed attempt is disconnected by the
	// destructor as FailDisplay leaves this method.
	std::unique_ptr<WaylandConnection> connection(new WaylandConnection());
	std::string why;
	if (!connection->Connect(&why)) {
		gConnectFailure = why;
		FailDisplay(why);
	}
	gConnection = connection.release();
	return *gConnection;
}

bool WaylandConnection::LayerShellOffered()
{
	// Without the variable no connection is tried, not even to the default name. A failure to
	// connect is answered as false, and Get remembers it, so asking again does not wait again.
	if (!EnvSet("WAYLAND_DISPLAY"))
		return false;
	try {
		return Get().LayerShell() != nullptr;
	} catch (const Failure&) {
		return false;
	}
}

std::string WaylandConnection::LossLine()
{
	return "lost the connection to Wayland display " + DoubleQuoted(DisplayName()) + " (the compositor went away)";
}

// libwayland's own complaints (a protocol error, a missing runtime folder)
// would go to standard error as lines of its own: the failure says what went
// wrong instead.
void QuietLog(const char*, va_list)
{
}

bool WaylandConnection::Connect(std::string* why)
{
	wl_log_set_handler_client(QuietLog);
	const std::string name = DisplayName();
	// A name that is not an absolute path is a socket inside XDG_RUNTIME_DIR, so it cannot be
	// found without that folder; an absolute path needs none.
	if (name[0] != '/' && EnvValue("XDG_RUNTIME_DIR").empty()) {
		*why = "cannot open Wayland display " + DoubleQuoted(name) + ": XDG_RUNTIME_DIR is not set";
		return false;
	}
	fDisplay = wl_display_connect(nullptr);
	if (fDisplay == nullptr) {
		*why = "cannot open Wayland display " + DoubleQuoted(DisplayName()) + ": " + std::strerror(errno);
		return false;
	}
	fFd = wl_display_get_fd(fDisplay);
	WatchConnection(fFd);
	fRegistry = wl_display_get_registry(fDisplay);
	// Nothing is called yet: the globals are announced to OnGlobal while the round trip below
	// dispatches.
	wl_registry_add_listener(fRegistry, &kRegistryListener, this);
	try {
		// The globals, then what the outputs and xdg-output say of them.
		RoundTrip("its globals");
		for (auto& output : fOutputs)
			WatchXdgOutput(*output);
		// Objects bound while the first answer was being dispatched get their own events only
		// after it, so modes, positions, names and seat capabilities need this second trip.
		RoundTrip("its outputs");
	} catch (const Failure& failure) {
		*why = "cannot open Wayland display " + DoubleQuoted(DisplayName()) + ": " + failure.what();
		return false;
	}
	return true;
}

// Only a connection that failed to be made ends here; the command's stays.
WaylandConnection::~WaylandConnection()
{
	if (fDisplay == nullptr)
		return;
	// Before the disconnect, which closes the descriptor: its number could then be given to some
	// other file.
	ForgetConnection(fFd);
	if (fRegistry != nullptr)
		wl_registry_destroy(fRegistry);
	wl_display_disconnect(fDisplay);
}

// Runs inside a dispatch, once for each global announced, at connecting and later. Globals are
// told apart by interface name, and those not listed here are ignored. Only the first seat is
// taken. Their order is not fixed, so the outputs and the xdg-output manager must cope with either
// coming first.
void WaylandConnection::OnGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
	const std::string kind = interface;
	if (kind == wl_compositor_interface.name) {
		fCompositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, kCompositorVersion);
	} else if (kind == wl_shm_interface.name) {
		fShm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
		wl_shm_add_listener(fShm, &kShmListener, &fShmFormats);
	} else if (kind == wl_seat_interface.name && fSeat == nullptr) {
		fSeat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, kSeatVersion);
		wl_seat_add_listener(fSeat, &kSeatListener, this);
	} else if (kind == zwlr_layer_shell_v1_interface.name) {
		fLayerShell = Bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version,
			kLayerShellVersion);
	} else if (kind == zwlr_screencopy_manager_v1_interface.name) {
		fScreenCopy = Bind<zwlr_screencopy_manager_v1>(registry, name, &zwlr_screencopy_manager_v1_interface,
			version, kScreenCopyVersion);
	} else if (kind == wp_viewporter_interface.name) {
		fViewporter = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
	} else if (kind == zxdg_output_manager_v1_interface.name) {
		fXdgOutputs = Bind<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version,
			kXdgOutputVersion);
		// Outputs announced before the manager are caught up here; those after it are watched by
		// AddOutput.
		for (auto& output : fOutputs)
			WatchXdgOutput(*output);
	} else if (kind == wl_output_interface.name) {
		AddOutput(name, version);
	}
}

void WaylandConnection::AddOutput(uint32_t name, uint32_t version)
{
	auto output = std::make_unique<WaylandOutput>();
	output->global = name;
	output->output = Bind<wl_output>(fRegistry, name, &wl_output_interface, version, kOutputVersion);
	// The listener keeps the object's address. It lives on the heap, so the address holds when the
	// pointer moves into fOutputs and when that vector grows.
	wl_output_add_listener(output->output, &kOutputListener, output.get());
	WatchXdgOutput(*output);
	fOutputs.push_back(std::move(output));
	fOutputsChanged = true;
}

// May be called repeatedly for an output: it does nothing until the manager is bound, and nothing
// again once the output has its xdg object.
void WaylandConnection::WatchXdgOutput(WaylandOutput& output)
{
	if (fXdgOutputs == nullptr || output.xdg != nullptr)
		return;
	output.xdg = zxdg_output_manager_v1_get_xdg_output(fXdgOutputs, output.output);
	zxdg_output_v1_add_listener(output.xdg, &kXdgOutputListener, &output);
}

// The name may be any global's; only outputs are looked for. The object is marked, not freed, so
// pointers handed out by Outputs stay valid until its next call.
void WaylandConnection::OnGlobalRemove(uint32_t name)
{
	for (auto& output : fOutputs) {
		if (output->global == name && !output->gone) {
			output->gone = true;
			fOutputsChanged = true;
		}
	}
}

void WaylandConnection::OnSeatCapabilities(wl_seat* seat, uint32_t capabilities)
{
	// Kept even when no one listens, so that input set up later can start from the current set.
	fSeatCapabilities = capabilities;
	if (onSeatCapabilities)
		onSeatCapabilities(seat, capabilities);
}

bool WaylandConnection::ShmFormat(uint32_t format) const
{
	return std::find(fShmFormats.begin(), fShmFormats.end(), format) != fShmFormats.end();
}

// The pointers belong to the connection. One may dangle after the next call, if its output was
// removed meanwhile, so callers should not hold them across calls.
std::vector<WaylandOutput*> WaylandConnection::Outputs()
{
	// Those gone were said once; they go now (their objects with them).
	fOutputs.erase(std::remove_if(fOutputs.begin(), fOutputs.end(),
		[](const std::unique_ptr<WaylandOutput>& output) {
			if (!output->gone || output->output == nullptr)
				return output->gone;
			if (output->xdg != nullptr)
				zxdg_output_v1_destroy(output->xdg);
			wl_output_release(output->output);
			return true;
		}),
		fOutputs.end());
	std::vector<WaylandOutput*> listed;
	for (auto& output : fOutputs)
		listed.push_back(output.get());
	return listed;
}

bool WaylandConnection::OutputsChanged()
{
	Dispatch(0);
	// Read after the dispatch, so it covers both what just came and changes that earlier waits
	// happened to dispatch.
	const bool changed = fOutputsChanged;
	fOutputsChanged = false;
	return changed;
}

// With a stop under way the loss is not noted here, as the stop itself may have cut the
// connection.
[[noreturn]] void WaylandConnection::FailLost(const std::string& what)
{
	if (StopSignal() == 0)
		NoteDisplayLost();
	FailDisplay(LossLine() + (what.empty() ? "" : ", waiting for " + what));
}

// Follows libwayland's order for reading: handle what is queued, send requests, announce the read,
// poll, then read and handle. Listeners run inside this call, so state they change may differ once
// it returns.
bool WaylandConnection::Dispatch(int timeoutMs)
{
	if (DisplayLost())
		return false;
	// EAGAIN means the socket is full: the unsent rest stays buffered for a later flush and is no
	// loss.
	if (wl_display_dispatch_pending(fDisplay) < 0 || (wl_display_flush(fDisplay) < 0 && errno != EAGAIN)) {
		NoteDisplayLost();
		return false;
	}
	// Announcing a read fails while events are still queued, so they are handled until the queue
	// is empty. Polling with events queued could sleep although there is work to do.
	while (wl_display_prepare_read(fDisplay) != 0) {
		if (wl_display_dispatch_pending(fDisplay) < 0) {
			NoteDisplayLost();
			return false;
		}
	}
	pollfd fd = {fFd, POLLIN, 0};
	const int ready = poll(&fd, 1, timeoutMs);
	if (ready <= 0) {
		// An announced read must be either done or cancelled; left open, it would block other
		// readers of this display.
		wl_display_cancel_read(fDisplay);
		// Running out of time or being interrupted by a signal leaves the connection alive, so
		// true does not mean that an event came.
		return ready == 0 || errno == EINTR;
	}
	// A hangup also wakes the poll, and shows here as a failed read.
	if (wl_display_read_events(fDisplay) < 0 || wl_display_dispatch_pending(fDisplay) < 0) {
		NoteDisplayLost();
		return false;
	}
	return true;
}

void WaylandConnection::WaitFor(const std::function<bool()>& done, const std::string& what)
{
	using Clock = std::chrono::steady_clock;
	// The steady clock keeps the limit right when the system's time is changed.
	const auto deadline = Clock::now() + std::chrono::milliseconds(kWaylandAnswerMs);
	// Checked before the stop and the deadline, so an answer already here succeeds without
	// dispatching.
	while (!done()) {
		if (StopSignal() != 0)
			FailDisplay("stopped while waiting for " + what);
		// Recomputed each turn, so events that do not satisfy done() cannot stretch the limit.
		// With 4000 ms left the wait below is 100, with 30 left it is 30; less than one rounds
		// down to 0 and fails.
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
		if (left <= 0)
			FailDisplay("the compositor did not answer in " + std::to_string(kWaylandAnswerMs / 1000)
				+ " seconds, waiting for " + what);
		// Short slices, so that a stop is seen soon.
		if (!Dispatch(static_cast<int>(std::min<long long>(left, 100))))
			FailLost(what);
	}
}

// The compositor handles requests in order, so the sync's answer comes after the events caused by
// everything asked before it.
void WaylandConnection::RoundTrip(const std::string& what)
{
	bool done = false;
	wl_callback* callback = wl_display_sync(fDisplay);
	static const wl_callback_listener listener = {
		[](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
	wl_callback_add_listener(callback, &listener, &done);
	try {
		WaitFor([&done]() { return done; }, what);
	} catch (...) {
		// The listener writes to a local variable, so the callback must not outlive this call: a
		// late answer would write to a stack frame that is gone.
		wl_callback_destroy(callback);
		throw;
	}
	wl_callback_destroy(callback);
}

}  // namespace saverhost
