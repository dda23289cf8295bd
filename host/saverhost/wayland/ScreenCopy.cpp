// SPDX-License-Identifier: MIT
#include "wayland/ScreenCopy.h"

#include "core/ColorSpaceNames.h"
#include "core/Failure.h"
#include "core/Quoting.h"
#include "core/ScreenFit.h"
#include "wayland/ShmBuffer.h"

#include <host/Pixels.h>

#include <wlr-screencopy-unstable-v1-client-protocol.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace saverhost {

namespace {

// The kits' colour space a wl_shm format is read into, and whether red and
// blue change places on the way.
struct ShmLayout {
	uint32_t format;
	color_space space;
	bool swapRedBlue;
	const char* name;
};
// ReadCopy swaps red and blue in steps of four bytes, so swapRedBlue may be true only beside a
// space with four bytes a pixel. Fourth bytes are copied as they come.
const ShmLayout kLayouts[] = {
	{WL_SHM_FORMAT_XRGB8888, B_RGB32, false, "XRGB8888"},
	{WL_SHM_FORMAT_ARGB8888, B_RGB32, false, "ARGB8888"},
	{WL_SHM_FORMAT_XBGR8888, B_RGB32, true, "XBGR8888"},
	{WL_SHM_FORMAT_ABGR8888, B_RGB32, true, "ABGR8888"},
	{WL_SHM_FORMAT_RGB565, B_RGB16, false, "RGB565"},
	{WL_SHM_FORMAT_XRGB1555, B_RGB15, false, "XRGB1555"},
};

// Null for a format outside the table. BufferEvent sets offered only after a match here, which is
// why CopyOutput may dereference the result without a test of its own.
const ShmLayout* LayoutOf(uint32_t format)
{
	for (const ShmLayout& layout : kLayouts) {
		if (layout.format == format)
			return &layout;
	}
	return nullptr;
}

// A wl_shm format's code, for a message.
std::string FormatCode(uint32_t format)
{
	char text[16];
	std::snprintf(text, sizeof(text), "0x%08x", format);
	return text;
}

// One copy under way, as its events tell it.
struct Copying {
	bool offered = false;     // a wl_shm buffer it can go into
	uint32_t format = 0;
	int width = 0, height = 0, stride = 0;
	bool described = false;   // every kind of buffer told (buffer_done, or the first buffer before version 3)
	bool yInvert = false;
	bool ready = false;
	bool failed = false;
};

// Later offers leave the first readable one untouched, so format, width, height and stride always
// belong to the same offer.
void BufferEvent(void* data, zwlr_screencopy_frame_v1* frame, uint32_t format, uint32_t width, uint32_t height,
	uint32_t stride)
{
	auto* copying = static_cast<Copying*>(data);
	// The first offer of a format saverhost reads.
	if (!copying->offered && LayoutOf(format) != nullptr) {
		copying->offered = true;
		copying->format = format;
		copying->width = static_cast<int>(width);
		copying->height = static_cast<int>(height);
		copying->stride = static_cast<int>(stride);
	} else if (!copying->offered) {
		// Kept only for the failure message; while offered is false, a later readable offer still
		// replaces it.
		copying->format = format;
	}
	// Before version 3 no buffer_done event exists, so without this the first wait in CopyOutput
	// would not end on a successful offer.
	if (zwlr_screencopy_frame_v1_get_version(frame) < 3)
		copying->described = true;
}
void FlagsEvent(void* data, zwlr_screencopy_frame_v1*, uint32_t flags)
{
	static_cast<Copying*>(data)->yInvert = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}
void ReadyEvent(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t)
{
	static_cast<Copying*>(data)->ready = true;
}
void FailedEvent(void* data, zwlr_screencopy_frame_v1*)
{
	static_cast<Copying*>(data)->failed = true;
}
// libwayland aborts when an event arrives whose listener entry is null, so events of no interest
// need an empty handler too.
void DamageEvent(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void DmabufEvent(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
void BufferDoneEvent(void* data, zwlr_screencopy_frame_v1*)
{
	static_cast<Copying*>(data)->described = true;
}
const zwlr_screencopy_frame_v1_listener kFrameListener = {BufferEvent, FlagsEvent, ReadyEvent, FailedEvent,
	DamageEvent, DmabufEvent, BufferDoneEvent};

// The copy's pixels as a bitmap, rows in order.
std::unique_ptr<BBitmap> ReadCopy(const ShmBuffer& buffer, const ShmLayout& layout, bool yInvert)
{
	// BRect's edges are inclusive: a width of 1920 gives a right edge of 1919.
	auto picture = std::make_unique<BBitmap>(BRect(0, 0, buffer.Width() - 1, buffer.Height() - 1), layout.space);
	if (picture->InitCheck() != B_OK)
		FailOutOfMemory("out of memory for a screen of " + std::to_string(buffer.Width()) + "x"
			+ std::to_string(buffer.Height()));
	// The two strides may pad rows differently, and the smaller keeps the copy inside both. An
	// RGB565 row 1001 pixels wide takes 2002 bytes; if the compositor's stride is 2002 and the
	// bitmap's 2004, 2002 are copied.
	const size_t rowBytes = std::min<size_t>(static_cast<size_t>(picture->BytesPerRow()),
		static_cast<size_t>(buffer.Stride()));
	for (int y = 0; y < buffer.Height(); y++) {
		// With yInvert the last row comes first: at a height of 1080, y = 0 reads row 1079 and y =
		// 1079 reads row 0.
		const uint8_t* from = buffer.Data() + static_cast<size_t>(yInvert ? buffer.Height() - 1 - y : y)
			* static_cast<size_t>(buffer.Stride());
		uint8_t* to = kits::RowOf(*picture, y);
		std::memcpy(to, from, rowBytes);
		if (!layout.swapRedBlue)
			continue;
		// Bytes 0 and 2 of each pixel trade places, so 10 20 30 40 becomes 30 20 10 40.
		for (int x = 0; x < buffer.Width(); x++)
			std::swap(to[4 * x], to[4 * x + 2]);
	}
	return picture;
}

}  // namespace

// The copy takes two waits: one until the compositor has described the buffer it wants, and one,
// after that buffer is handed over, until it is filled or refused. The steps after each check rely
// on FailDisplay not returning.
RunScreen CopyOutput(WaylandConnection& connection, const WaylandOutput& output, std::optional<color_space> space)
{
	const std::string named = "output " + QuotedText(output.name);
	if (connection.ScreenCopy() == nullptr)
		FailDisplay("the compositor offers no screen copies (zwlr_screencopy_manager_v1)");
	Copying copying;
	// The 1 asks for the pointer to be drawn into the copy.
	zwlr_screencopy_frame_v1* frame = zwlr_screencopy_manager_v1_capture_output(connection.ScreenCopy(), 1,
		output.output);
	// Destroys the frame on every way out, exceptions included. Declared after copying, it goes
	// first, so the listener's data outlives the frame.
	std::unique_ptr<zwlr_screencopy_frame_v1, void (*)(zwlr_screencopy_frame_v1*)> hold(frame,
		zwlr_screencopy_frame_v1_destroy);
	zwlr_screencopy_frame_v1_add_listener(frame, &kFrameListener, &copying);
	connection.WaitFor([&copying]() { return copying.described || copying.failed; }, "a copy of " + named);
	if (copying.failed)
		FailDisplay("the compositor refused a copy of " + named);
	if (!copying.offered)
		FailDisplay("the compositor copies " + named + " only in a format saverhost cannot read (wl_shm format "
			+ FormatCode(copying.format) + ")");
	const ShmLayout& layout = *LayoutOf(copying.format);
	// The protocol demands a buffer with exactly the offered format, size and stride; another one
	// is a protocol error, which ends the connection.
	ShmBuffer buffer(connection.Shm(), copying.width, copying.height, copying.stride, copying.format);
	zwlr_screencopy_frame_v1_copy(frame, buffer.Buffer());
	connection.WaitFor([&copying]() { return copying.ready || copying.failed; }, "a copy of " + named);
	if (copying.failed)
		FailDisplay("the compositor could not copy " + named);
	RunScreen screen;
	// ReadCopy copies the pixels out, so the picture doesn't depend on the shared buffer, which
	// goes when this function returns.
	screen.pixels = ReadCopy(buffer, layout, copying.yInvert);
	screen.description = "Wayland " + named + " in " + layout.name;
	screen.origin = BPoint(output.x, output.y);
	// Without a requested space, or with the one already read, the picture stays as copied. After
	// a conversion the description names the requested space instead of the output and its format.
	if (space && *space != layout.space) {
		screen.pixels = ConvertScreen(*screen.pixels, *space, std::string("the screen in ") + ColorSpaceName(*space));
		screen.description = std::string("a screen in ") + ColorSpaceName(*space);
	}
	return screen;
}

}  // namespace saverhost
