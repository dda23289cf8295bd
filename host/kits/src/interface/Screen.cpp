// SPDX-License-Identifier: MIT
#include <Screen.h>

#include <Bitmap.h>
#include <host/MainScreen.h>
#include <host/Pixels.h>
#include <host/WorkerPool.h>

#include "ShownFrame.h"

#include <algorithm>
#include <cstring>
#include <mutex>

// Holds the one main screen and lets BScreen objects read it. The host sets the pixels, either
// handing them over or lending them, and may add a cursor; ReadBitmap copies an area into a
// caller's bitmap and draws the cursor on top. One lock guards pixels and cursor, and ReadBitmap
// holds it throughout, so the screen cannot be replaced during a copy. A successful read is noted
// for the calling thread, which ShownFrame.cpp needs before it lets a new bitmap share the shown
// pixels.
const screen_id B_MAIN_SCREEN_ID = {0};

namespace {

struct MainScreen {
	std::mutex lock;
	std::unique_ptr<BBitmap> own;
	const BBitmap* pixels = nullptr;  // own's, or the host's
	std::unique_ptr<kits::Cursor> cursor;
};

MainScreen& TheScreen()
{
	static MainScreen screen;
	return screen;
}

}  // namespace

namespace kits {

void SetMainScreen(std::unique_ptr<BBitmap> pixels)
{
	std::lock_guard<std::mutex> hold(TheScreen().lock);
	TheScreen().own = std::move(pixels);
	TheScreen().pixels = TheScreen().own.get();
}

void ShowOnMainScreen(const BBitmap* pixels)
{
	std::lock_guard<std::mutex> hold(TheScreen().lock);
	TheScreen().own.reset();
	// Borrowed: the bitmap must stay alive until another is set or the screen is cleared, and as
	// long as anyone uses a pointer from MainScreenPixels.
	TheScreen().pixels = pixels;
}

void ClearMainScreen()
{
	std::lock_guard<std::mutex> hold(TheScreen().lock);
	TheScreen().own.reset();
	TheScreen().pixels = nullptr;
	TheScreen().cursor.reset();
}

const BBitmap* MainScreenPixels()
{
	std::lock_guard<std::mutex> hold(TheScreen().lock);
	// The lock covers just the fetch of the pointer, not the use the caller makes of it.
	return TheScreen().pixels;
}

void SetMainScreenCursor(std::unique_ptr<Cursor> cursor)
{
	std::lock_guard<std::mutex> hold(TheScreen().lock);
	TheScreen().cursor = std::move(cursor);
}

}  // namespace kits

static void DrawCursor(const kits::Cursor& cursor, BBitmap* bitmap, BPoint origin)
{
	const BBitmap* image = cursor.image.get();
	if (image == NULL || image->Bits() == NULL)
		return;
	// From screen to bitmap coordinates: a cursor at 100 with its hot spot at 4, in a read that
	// starts at 20, begins at column 76. Parts that fall outside are skipped pixel by pixel.
	int32 x0 = static_cast<int32>(cursor.position.x - cursor.hotSpot.x - origin.x);
	int32 y0 = static_cast<int32>(cursor.position.y - cursor.hotSpot.y - origin.y);
	int32 width = bitmap->Bounds().IntegerWidth() + 1;
	int32 height = bitmap->Bounds().IntegerHeight() + 1;
	// IntegerHeight is one less than the number of rows, hence the <= here and the + 1 above.
	for (int32 y = 0; y <= image->Bounds().IntegerHeight(); y++) {
		for (int32 x = 0; x <= image->Bounds().IntegerWidth(); x++) {
			int32 tx = x0 + x, ty = y0 + y;
			if (tx < 0 || ty < 0 || tx >= width || ty >= height)
				continue;
			rgb_color c = kits::PixelAt(*image, x, y);
			if (c.alpha == 0)
				continue;
			if (c.alpha != 255) {
				rgb_color under = kits::PixelAt(*bitmap, tx, ty);
				auto mix = [&](uint8 a, uint8 b) {
					// Adding 127 rounds to nearest: 3 at alpha 128 over 0 gives (384 + 127) / 255
					// = 2, where plain division would give 1.
					return static_cast<uint8>((b * c.alpha + a * (255 - c.alpha) + 127) / 255);
				};
				c = {mix(under.red, c.red), mix(under.green, c.green), mix(under.blue, c.blue), 255};
			}
			kits::SetPixelAt(*bitmap, tx, ty, c);
		}
	}
}

// Decided once. The screen may be cleared later, so the methods that need its pixels check for
// them again.
BScreen::BScreen(screen_id id) : fValid(id.id == B_MAIN_SCREEN_ID.id && kits::MainScreenPixels()) {}

BScreen::~BScreen() {}

status_t BScreen::InitCheck() const
{
	return fValid ? B_OK : B_ERROR;
}

bool BScreen::IsValid() const
{
	return fValid;
}

BRect BScreen::Frame() const
{
	const BBitmap* pixels = fValid ? kits::MainScreenPixels() : NULL;
	return pixels ? pixels->Bounds().OffsetToCopy(0, 0) : BRect();
}

color_space BScreen::ColorSpace() const
{
	const BBitmap* pixels = fValid ? kits::MainScreenPixels() : NULL;
	return pixels ? pixels->ColorSpace() : B_NO_COLOR_SPACE;
}

status_t BScreen::ReadBitmap(BBitmap* bitmap, bool drawCursor, BRect* bounds)
{
	MainScreen& screen = TheScreen();
	// screen.pixels is read directly below because MainScreenPixels would take this same lock
	// again.
	std::lock_guard<std::mutex> hold(screen.lock);
	if (!fValid || bitmap == NULL || bitmap->Bits() == NULL || !screen.pixels)
		return B_ERROR;
	const BBitmap& source = *screen.pixels;
	BRect area = source.Bounds().OffsetToCopy(0, 0);
	if (bounds != NULL)
		area = area & *bounds;
	if (!area.IsValid())
		return B_BAD_VALUE;
	int32 left = static_cast<int32>(area.left), top = static_cast<int32>(area.top);
	// The smaller of area and bitmap wins: widths of 639 and 319 give 320 pixels. They land at the
	// bitmap's top left, wherever the area starts.
	int32 width = std::min(area.IntegerWidth(), bitmap->Bounds().IntegerWidth()) + 1;
	int32 height = std::min(area.IntegerHeight(), bitmap->Bounds().IntegerHeight()) + 1;
	const size_t bpp = bytes_per_pixel_of(source.ColorSpace());
	const bool sameSpace = source.ColorSpace() == bitmap->ColorSpace();
	// Bytes read plus bytes written: 640 x 480 at 4 bytes on both sides makes 2457600.
	const size_t touched = static_cast<size_t>(height)
		* (static_cast<size_t>(width) * (bpp + bytes_per_pixel_of(bitmap->ColorSpace())));
	kits::ForEachBand(static_cast<size_t>(height), touched, [&](size_t first, size_t end) {
		for (int32 y = static_cast<int32>(first); y < static_cast<int32>(end); y++) {
			if (sameSpace) {
				// Raw pixels: a palette index must stay the index it was.
				const uint8* src = static_cast<const uint8*>(source.Bits())
					+ static_cast<size_t>(top + y) * source.BytesPerRow() + left * bpp;
				uint8* dst = static_cast<uint8*>(bitmap->Bits())
					+ static_cast<size_t>(y) * bitmap->BytesPerRow();
				// A bitmap over the screen's own pixels holds them already.
				if (dst != src)
					std::memcpy(dst, src, width * bpp);
				continue;
			}
			for (int32 x = 0; x < width; x++)
				kits::SetPixelAt(*bitmap, x, y, kits::PixelAt(source, left + x, top + y));
		}
	});
	// After the copy, because a translucent cursor blends with the pixels already in the bitmap.
	if (drawCursor && screen.cursor)
		DrawCursor(*screen.cursor, bitmap, BPoint(left, top));
	// Called on the reading thread and not within the bands, as the note goes into a thread_local
	// offer.
	kits::NoteMainScreenRead();
	return B_OK;
}
