// SPDX-License-Identifier: MIT
#include "wayland/LayerWindow.h"

#include "core/Environment.h"
#include "core/Failure.h"
#include "core/Quoting.h"
#include "signals/StopSignals.h"
#include "wayland/FrameRegion.h"
#include "wayland/SeatInput.h"
#include "wayland/ShmBuffer.h"

#include <host/BitmapMemory.h>
#include <host/Pixels.h>
#include <host/ShownFrame.h>

#include <viewporter-client-protocol.h>
#include <wlr-layer-shell-unstable-v1-client-protocol.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>

namespace saverhost {

namespace {

using Clock = std::chrono::steady_clock;

// A frame callback this late means nobody sees the surface: a compositor
// that shows it answers at every refresh.
const auto kUnseenAfter = std::chrono::milliseconds(250);
const size_t kPoolSize = 3;

// A buffer's memory as the one buffer of one bitmap.
class BufferPixels : public kits::BitmapMemory {
public:
	explicit BufferPixels(const ShmBuffer& buffer) : fBuffer(buffer) {}
	void* Allocate(size_t bytes) override { return bytes <= fBuffer.Bytes() ? fBuffer.Data() : nullptr; }
	void Release(void*) override {}
	// Fresh shared memory is zero; frames are written whole.
	bool NeedsZeroing() const override { return false; }

private:
	const ShmBuffer& fBuffer;
};

// The region's address as the buffer of a bitmap; the view's raster lets
// go of the pool when it goes, so that a bitmap over the same pixels (the
// saver's frame, which may outlive it) writes into no buffer from then on.
class RegionPixels : public kits::BitmapMemory {
public:
	RegionPixels(std::shared_ptr<FrameRegion> region, bool raster) : fRegion(std::move(region)), fRaster(raster) {}
	void* Allocate(size_t bytes) override { return bytes <= fRegion->Bytes() ? fRegion->Address() : nullptr; }
	void Release(void*) override
	{
		if (fRaster)
			fRegion->LetGo();
		delete this;
	}
	// It starts as a free buffer of the pool, fresh shared memory.
	bool NeedsZeroing() const override { return false; }
	// A saver's frame over the view's raster.
	kits::BitmapMemory* Share() override { return new RegionPixels(fRegion, false); }

private:
	std::shared_ptr<FrameRegion> fRegion;
	bool fRaster;
};

struct PoolBuffer {
	std::unique_ptr<ShmBuffer> shm;
	std::unique_ptr<BufferPixels> pixels;  // shm's memory, for bitmap
	std::unique_ptr<BBitmap> bitmap;       // over it
	uint64_t frame = 0;               // the frame it holds, 0 for none
};

class LayerWindow : public OwnWindow {
public:
	LayerWindow(WaylandConnection& connection, const WaylandOutput& output, const WindowPlacement& placement);
	~LayerWindow() override;
	LayerWindow(const LayerWindow&) = delete;
	LayerWindow& operator=(const LayerWindow&) = delete;

	void Show() override {}
	void Hide() override;
	bool FullScreen() const override { return true; }
	bool Present(const BBitmap& picture) override;
	std::unique_ptr<BBitmap> MakeSharedPicture(color_space space) override;
	BBitmap* NextPicture() override;
	void AwaitPicture(int32 endRow) override;
	bool Unseen() override;
	// No program on Wayland learns where the pointer is before it enters.
	std::optional<ScreenPoint> PointerOnScreen() override { return std::nullopt; }
	void PollEvents(const std::function<void(const WindowEvent&)>& handle, int timeoutMs = 0) override;
	bool WaitForEvent(std::chrono::steady_clock::time_point until) override;

	void Configured(uint32_t serial, uint32_t width, uint32_t height);
	void Closed() { fClosed = true; }
	void FrameDone();

private:
	void MakePool(uint32_t format, color_space space);
	void DropRegion();
	bool InPlace();
	int FreeBuffer() const;
	int AwaitFreeBuffer();
	void CommitPending();
	void AwaitFirstShown();
	void NoteShown() const;

	WaylandConnection& fConnection;
	std::string fOutputName;
	Size fSize;                 // of the pictures, and of the output in pixels
	wl_surface* fSurface = nullptr;
	zwlr_layer_surface_v1* fLayer = nullptr;
	wp_viewport* fViewport = nullptr;
	std::unique_ptr<SeatInput> fInput;
	bool fConfigured = false;
	uint32_t fLogicalWidth = 0, fLogicalHeight = 0;
	bool fClosed = false;
	bool fClosedTold = false;
	bool fHidden = false;

	std::array<PoolBuffer, kPoolSize> fPool;
	color_space fPoolSpace = B_RGB32;   // the space the pool's bitmaps are in
	bool fDrawsIntoPool = false;        // the saver draws straight into the pool
	int fDrawing = -1;                  // the buffer handed out for the next frame
	bool fDrawn = false;                // and drawn into
	int fPending = -1;                  // the newest finished frame, not committed yet
	int fShown = -1;                    // the one committed last
	// Where the saver's frame is the view's raster (kits/ShownFrame.h): the
	// raster keeps its address, and before each frame the pages of a free
	// buffer are moved under it, so that the saver writes its frame
	// straight into the buffer committed next.
	std::shared_ptr<FrameRegion> fRegion;
	const BBitmap* fRegionRaster = nullptr;  // the raster made over it, until the next one
	bool fInPlaceNoted = false;
	uint64_t fFrames = 0;
	wl_callback* fCallback = nullptr;   // the frame callback asked for with the last commit
	Clock::time_point fCallbackSince;
	// Frames committed, from the first to the last, for a benchmark; and
	// with SAVERHOST_NOTE_FIRST_FRAME set, how far apart the compositor's
	// frame callbacks come (tenths of a millisecond, the last for longer),
	// its own pace, which is not the refresh where nothing waits for a
	// vertical blank (wlroots' headless outputs wait their period after
	// each frame they draw).
	uint64_t fCommits = 0;
	Clock::time_point fFirstCommit, fLastCommit;
	bool fNoting = EnvSet("SAVERHOST_NOTE_FIRST_FRAME");
	std::array<uint32_t, 1000> fCallbackGaps{};
	Clock::time_point fLastCallback;
	uint64_t fCallbacks = 0, fCallbacksWithoutFrame = 0;
};

void OnConfigure(void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t width, uint32_t height)
{
	static_cast<LayerWindow*>(data)->Configured(serial, width, height);
}
void OnClosed(void* data, zwlr_layer_surface_v1*)
{
	static_cast<LayerWindow*>(data)->Closed();
}
const zwlr_layer_surface_v1_listener kLayerListener = {OnConfigure, OnClosed};

void OnFrame(void* data, wl_callback*, uint32_t)
{
	static_cast<LayerWindow*>(data)->FrameDone();
}
const wl_callback_listener kFrameListener = {OnFrame};

LayerWindow::LayerWindow(WaylandConnection& connection, const WaylandOutput& output,
	const WindowPlacement& placement)
	: fConnection(connection), fOutputName(output.name), fSize(placement.size)
{
	if (connection.LayerShell() == nullptr)
		FailDisplay("the compositor offers no layer shell (zwlr_layer_shell_v1) to cover the screen with");
	fSurface = wl_compositor_create_surface(connection.Compositor());
	fLayer = zwlr_layer_shell_v1_get_layer_surface(connection.LayerShell(), fSurface, output.output,
		ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "screensaver");
	zwlr_layer_surface_v1_add_listener(fLayer, &kLayerListener, this);
	zwlr_layer_surface_v1_set_anchor(fLayer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM
		| ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
	zwlr_layer_surface_v1_set_size(fLayer, 0, 0);
	zwlr_layer_surface_v1_set_exclusive_zone(fLayer, -1);
	zwlr_layer_surface_v1_set_keyboard_interactivity(fLayer,
		ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
	if (connection.Viewporter() != nullptr)
		fViewport = wp_viewporter_get_viewport(connection.Viewporter(), fSurface);
	fInput = std::make_unique<SeatInput>(connection);
	wl_surface_commit(fSurface);
	connection.WaitFor([this]() { return fConfigured || fClosed; }, "the surface over output "
		+ QuotedText(fOutputName));
	if (fClosed)
		FailDisplay("the compositor closed the surface over output " + QuotedText(fOutputName) + " at once");
	// One picture pixel an output pixel: the buffer at the output's pixel
	// size, shown at the logical size the compositor gave the surface.
	if (fViewport != nullptr)
		wp_viewport_set_destination(fViewport, static_cast<int32_t>(fLogicalWidth),
			static_cast<int32_t>(fLogicalHeight));
	else
		wl_surface_set_buffer_scale(fSurface, output.scale);
	MakePool(WL_SHM_FORMAT_XRGB8888, B_RGB32);
}

LayerWindow::~LayerWindow()
{
	if (fCallback != nullptr)
		wl_callback_destroy(fCallback);
	DropRegion();
	for (PoolBuffer& buffer : fPool) {
		buffer.bitmap.reset();
		buffer.shm.reset();
	}
	fInput.reset();
	if (fViewport != nullptr)
		wp_viewport_destroy(fViewport);
	if (fLayer != nullptr)
		zwlr_layer_surface_v1_destroy(fLayer);
	if (fSurface != nullptr)
		wl_surface_destroy(fSurface);
	if (!StopRequested())
		wl_display_flush(fConnection.Display());
}

void LayerWindow::Configured(uint32_t serial, uint32_t width, uint32_t height)
{
	zwlr_layer_surface_v1_ack_configure(fLayer, serial);
	fLogicalWidth = width;
	fLogicalHeight = height;
	if (fConfigured && fViewport != nullptr)
		wp_viewport_set_destination(fViewport, static_cast<int32_t>(width), static_cast<int32_t>(height));
	fConfigured = true;
}

void LayerWindow::DropRegion()
{
	if (fRegion)
		fRegion->LetGo();
	fRegion.reset();
}

void LayerWindow::MakePool(uint32_t format, color_space space)
{
	DropRegion();
	fRegionRaster = nullptr;
	fPoolSpace = space;
	for (PoolBuffer& buffer : fPool) {
		buffer.bitmap.reset();
		const int stride = (fSize.width * static_cast<int>(bytes_per_pixel_of(space)) + 3) & ~3;
		buffer.shm = std::make_unique<ShmBuffer>(fConnection.Shm(), fSize.width, fSize.height, stride, format);
		buffer.pixels = std::make_unique<BufferPixels>(*buffer.shm);
		kits::BitmapMemoryScope scope(buffer.pixels.get());
		buffer.bitmap = std::make_unique<BBitmap>(BRect(0, 0, fSize.width - 1, fSize.height - 1), space);
		if (buffer.bitmap->InitCheck() != B_OK || buffer.bitmap->Bits() != buffer.shm->Data()
			|| buffer.bitmap->BytesPerRow() != stride)
			FailDisplay("cannot draw into the compositor's buffers");
		buffer.frame = 0;
	}
	fDrawing = fPending = fShown = -1;
}

std::unique_ptr<BBitmap> LayerWindow::MakeSharedPicture(color_space space)
{
	// The saver draws straight into the pool where the compositor shows its
	// colour space as it is; others are converted as each frame is shown.
	fDrawsIntoPool = space == B_RGB32 || (space == B_RGB16 && fConnection.ShmFormat(WL_SHM_FORMAT_RGB565));
	const color_space pool = fDrawsIntoPool ? space : B_RGB32;
	if (pool != fPoolSpace)
		MakePool(pool == B_RGB16 ? WL_SHM_FORMAT_RGB565 : WL_SHM_FORMAT_XRGB8888, pool);
	DropRegion();
	fRegionRaster = nullptr;
	// SAVERHOST_NO_BUFFER_MOVES: the way of a system that cannot move them,
	// for tests and measures.
	if (!fDrawsIntoPool || EnvSet("SAVERHOST_NO_BUFFER_MOVES"))
		return nullptr;
	// The view's raster over a region that holds a free buffer: the saver's
	// frame may lie over it (the first frame finds out). Where the system
	// cannot move a buffer there, the frames go into the pool's own bitmaps.
	const ShmBuffer& first = *fPool[0].shm;
	std::shared_ptr<FrameRegion> region = FrameRegion::Make(first.Mapping().Bytes());
	if (!region || first.Busy() || !region->Hold(first.Mapping()))
		return nullptr;
	auto* memory = new RegionPixels(region, true);
	std::unique_ptr<BBitmap> raster;
	{
		kits::BitmapMemoryScope scope(memory);
		raster = std::make_unique<BBitmap>(BRect(0, 0, fSize.width - 1, fSize.height - 1), space);
	}
	if (raster->Bits() == nullptr) {
		// Not taken: the bitmap holds no buffer of it.
		delete memory;
		return nullptr;
	}
	if (raster->InitCheck() != B_OK || raster->Bits() != region->Address()
		|| raster->BytesPerRow() != first.Stride())
		return nullptr;
	fRegion = std::move(region);
	fRegionRaster = raster.get();
	return raster;
}

// Whether the saver's frame lies over the view's raster, whose region the
// next frame is drawn in; where it does not, the region lets go and the
// frames go into the pool's bitmaps.
bool LayerWindow::InPlace()
{
	if (!fRegion)
		return false;
	if (fRegion->Held() != nullptr && kits::ShownFrameOf(fRegionRaster) != nullptr)
		return true;
	DropRegion();
	return false;
}

int LayerWindow::FreeBuffer() const
{
	for (int i = 0; i < static_cast<int>(kPoolSize); i++) {
		if (i != fPending && i != fDrawing && !fPool[i].shm->Busy())
			return i;
	}
	return -1;
}

// A buffer the compositor let go, waiting for one (bounded) while it holds
// them all; the pending frame's when a stop or the compositor's loss came.
int LayerWindow::AwaitFreeBuffer()
{
	int free = FreeBuffer();
	if (free >= 0)
		return free;
	fConnection.WaitFor([this, &free]() { return (free = FreeBuffer()) >= 0 || fClosed; },
		"the compositor to let a frame's buffer go");
	return free >= 0 ? free : fPending;
}

BBitmap* LayerWindow::NextPicture()
{
	if (!fDrawsIntoPool || fClosed || StopRequested()) {
		// The run ends: what the saver still writes reaches no buffer.
		DropRegion();
		return nullptr;
	}
	const bool inPlace = InPlace();
	// The wait before the frame read what came; only a pool the compositor
	// holds whole waits here.
	fDrawing = AwaitFreeBuffer();
	if (fDrawing < 0) {
		DropRegion();
		return nullptr;
	}
	fDrawn = false;
	if (!inPlace)
		return fPool[fDrawing].bitmap.get();
	if (!fRegion->Hold(fPool[fDrawing].shm->Mapping())) {
		// Refused by the system: the saver's frame is memory of its own
		// from here on, and drawn into the pool's bitmaps.
		DropRegion();
		return fPool[fDrawing].bitmap.get();
	}
	if (!fInPlaceNoted && fNoting) {
		fInPlaceNoted = true;
		std::fprintf(stderr, "saverhost: note: frames drawn in place into the compositor's buffers\n");
	}
	// Unchanged: the loop keeps the view on it.
	return const_cast<BBitmap*>(fRegionRaster);
}

void LayerWindow::AwaitPicture(int32 endRow)
{
	if (fDrawing < 0 || fDrawn)
		return;
	fDrawn = true;
	// A buffer drawn into for the first time since an older frame gets the
	// newest one first, unless the saver starts by copying whole rows over
	// it (its frame, as the wave's is) and so writes every one of them.
	PoolBuffer& buffer = fPool[fDrawing];
	const int newest = fPending >= 0 ? fPending : fShown;
	if (endRow == INT32_MAX && newest >= 0 && newest != fDrawing && buffer.frame != fPool[newest].frame)
		std::memcpy(buffer.shm->Data(), fPool[newest].shm->Data(), buffer.shm->Bytes());
}

bool LayerWindow::Present(const BBitmap& picture)
{
	if (fClosed)
		return false;
	const bool drawnInPlace = fDrawing >= 0 && &picture == fRegionRaster && fRegion
		&& fRegion->Held() == &fPool[fDrawing].shm->Mapping();
	if (fDrawing >= 0 && (drawnInPlace || &picture == fPool[fDrawing].bitmap.get())) {
		// Nothing drawn: the frame before stands.
		if (fDrawn) {
			fPool[fDrawing].frame = ++fFrames;
			fPending = fDrawing;
		}
		fDrawing = -1;
	} else if (fRegionRaster != nullptr && &picture == fRegionRaster) {
		// Over no free buffer (the run is ending), or over memory of its
		// own: nothing to show.
		return !fClosed;
	} else {
		const int free = AwaitFreeBuffer();
		if (free < 0)
			return !fClosed;
		BBitmap& into = *fPool[free].bitmap;
		if (kits::WidthOf(picture) != fSize.width || kits::HeightOf(picture) != fSize.height)
			std::memset(into.Bits(), 0, static_cast<size_t>(into.BitsLength()));
		kits::ConvertBitmap(picture, into);
		fPool[free].frame = ++fFrames;
		fPending = free;
	}
	// A frame callback that came meanwhile is read in the wait that
	// follows, which commits this frame then.
	if (fCallback == nullptr && !fHidden) {
		CommitPending();
		if (fCommits == 1)
			AwaitFirstShown();
	}
	return !fClosed;
}

void LayerWindow::CommitPending()
{
	if (fPending < 0 || fClosed)
		return;
	PoolBuffer& buffer = fPool[fPending];
	wl_surface_attach(fSurface, buffer.shm->Buffer(), 0, 0);
	wl_surface_damage_buffer(fSurface, 0, 0, INT32_MAX, INT32_MAX);
	fCallback = wl_surface_frame(fSurface);
	wl_callback_add_listener(fCallback, &kFrameListener, this);
	wl_surface_commit(fSurface);
	wl_display_flush(fConnection.Display());
	buffer.shm->MarkBusy();
	fShown = fPending;
	fPending = -1;
	fCallbackSince = fLastCommit = Clock::now();
	if (fCommits++ == 0)
		fFirstCommit = fLastCommit;
}

// The first frame is on screen once the compositor asks for the next (its
// frame callback): a moment at most, not waited for where nothing is shown.
void LayerWindow::AwaitFirstShown()
{
	const auto until = Clock::now() + std::chrono::seconds(1);
	while (fCallback != nullptr && !fClosed && !StopRequested() && Clock::now() < until) {
		if (!fConnection.Dispatch(10))
			return;
	}
}

void LayerWindow::NoteShown() const
{
	if (fCommits < 2 || !EnvSet("SAVERHOST_NOTE_FIRST_FRAME"))
		return;
	const double seconds = std::chrono::duration<double>(fLastCommit - fFirstCommit).count();
	uint64_t gaps = 0;
	for (const uint32_t count : fCallbackGaps)
		gaps += count;
	double median = 0;
	for (size_t bin = 0, seen = 0; bin < fCallbackGaps.size() && gaps > 0; bin++) {
		seen += fCallbackGaps[bin];
		if (2 * seen >= gaps) {
			median = (double(bin) + 0.5) / 10;
			break;
		}
	}
	std::fprintf(stderr, "saverhost: note: %.2f frames shown a second (%llu shown; frame callbacks %.2f ms apart, "
		"%llu of %llu without a new frame)\n", seconds > 0 ? double(fCommits - 1) / seconds : 0.0,
		static_cast<unsigned long long>(fCommits), median, static_cast<unsigned long long>(fCallbacksWithoutFrame),
		static_cast<unsigned long long>(fCallbacks));
}

void LayerWindow::FrameDone()
{
	wl_callback_destroy(fCallback);
	fCallback = nullptr;
	if (fNoting) {
		const Clock::time_point now = Clock::now();
		if (fLastCallback != Clock::time_point()) {
			const auto tenths = std::chrono::duration_cast<std::chrono::microseconds>(now - fLastCallback).count() / 100;
			fCallbackGaps[size_t(std::clamp<long long>(tenths, 0, fCallbackGaps.size() - 1))]++;
		}
		fLastCallback = now;
		fCallbacks++;
		fCallbacksWithoutFrame += fPending < 0;
	}
	CommitPending();
}

bool LayerWindow::Unseen()
{
	return fCallback != nullptr && !fClosed && Clock::now() - fCallbackSince > kUnseenAfter;
}

void LayerWindow::Hide()
{
	if (fHidden || fClosed || StopRequested())
		return;
	NoteShown();
	fHidden = true;
	wl_surface_attach(fSurface, nullptr, 0, 0);
	wl_surface_commit(fSurface);
	wl_display_flush(fConnection.Display());
}

bool LayerWindow::WaitForEvent(std::chrono::steady_clock::time_point until)
{
	// What comes is read here; PollEvents hands it on (and meets the
	// compositor's loss).
	return fConnection.DispatchUntil(until) != 0;
}

void LayerWindow::PollEvents(const std::function<void(const WindowEvent&)>& handle, int timeoutMs)
{
	if (!fConnection.Dispatch(timeoutMs) && DisplayLost())
		return;
	for (const WindowEvent& event : fInput->Take())
		handle(event);
	if (fClosed && !fClosedTold) {
		fClosedTold = true;
		SayLine("output " + QuotedText(fOutputName) + " went away");
		WindowEvent closed{};
		closed.kind = WindowEvent::kClosed;
		handle(closed);
	}
}

}  // namespace

std::unique_ptr<OwnWindow> OpenLayerWindow(WaylandConnection& connection, const WaylandOutput& output,
	const WindowPlacement& placement)
{
	return std::make_unique<LayerWindow>(connection, output, placement);
}

}  // namespace saverhost
