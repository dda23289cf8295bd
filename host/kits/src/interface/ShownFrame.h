// SPDX-License-Identifier: MIT
#ifndef KITS_SHOWN_FRAME_INTERNAL_H
#define KITS_SHOWN_FRAME_INTERNAL_H

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <Rect.h>
#include <host/ViewTarget.h>

#include <cstddef>

namespace kits {

class BitmapMemory;

// What the kits' own code needs of a bitmap beyond its public interface.
class BitmapAccess {
public:
	static BitmapMemory* Memory(const BBitmap& bitmap) { return bitmap.fMemory; }
};

// For BBitmap's constructor: where a new bitmap of this shape is to lie over
// the raster of this thread's ShownFrameOffer, the memory it then holds and
// its block (the raster's pixels); false otherwise.
bool TakeShownPixels(const BBitmap* bitmap, BRect bounds, color_space space, size_t rowBytes,
	size_t length, BitmapMemory** memory, void** block);

// From ~BBitmap: a frame or raster that goes is no longer one.
void ForgetShownFrame(const BBitmap* bitmap);

// From BScreen::ReadBitmap: the saver has read the main screen.
void NoteMainScreenRead();

// Whether address lies in a frame that lies over a raster.
bool InShownFrame(const void* address);

// For a row loop of the saver's (run_row_bands): the wait, set on this
// thread, for a raster that a frame lies over, taken out; with *rows set to
// that frame's rows. Empty when there is none.
RowsWait TakeShownFrameWait(int32* rows);

}  // namespace kits

#endif
