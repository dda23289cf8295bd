// SPDX-License-Identifier: MIT
#ifndef KITS_HOST_SHOWN_FRAME_H
#define KITS_HOST_SHOWN_FRAME_H

#include <Bitmap.h>

namespace kits {

// A saver's frame that is the view's raster itself: where the raster's
// pixels are what a display server reads (a shared image, or whichever of
// a compositor's buffers the host maps under the raster's address before
// each frame) and the saver draws each frame whole into a bitmap of the
// view's size, that bitmap can lie over the raster, so that drawing it into
// the view copies nothing and the frame goes to the server as the saver
// wrote it.
//
// While an offer lives, the first bitmap made on its thread after the main
// screen was read (the saver's snapshot is then taken), with the raster's
// bounds, colour space and row length, while the main screen has that
// shape too, takes the raster's pixels instead of a buffer of its own, where
// the raster's memory can be shared (BitmapMemory::Share). It is not zeroed:
// it starts with what the view shows. A view not of the screen's size, a
// raster that is no display's, or a saver that reads the screen after it
// made its bitmaps keep a buffer of their own. Offers do not nest.
class ShownFrameOffer {
public:
	explicit ShownFrameOffer(const BBitmap* raster);
	~ShownFrameOffer();
	ShownFrameOffer(const ShownFrameOffer&) = delete;
	ShownFrameOffer& operator=(const ShownFrameOffer&) = delete;
};

// The bitmap that took raster's pixels and still lives, or NULL.
const BBitmap* ShownFrameOf(const BBitmap* raster);

}  // namespace kits

#endif
