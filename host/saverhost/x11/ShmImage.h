// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_SHM_IMAGE_H
#define SAVERHOST_X11_SHM_IMAGE_H

#include "x11/ShmSegment.h"

#include <Bitmap.h>
#include <GraphicsDefs.h>

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <memory>

namespace saverhost {

// An image whose pixels are a shared segment the X server has attached
// (MIT-SHM), for reads and puts that skip the socket. It stays where it
// was made: the image points at its info.
struct ShmImage {
	ShmImage() = default;
	ShmImage(const ShmImage&) = delete;
	ShmImage& operator=(const ShmImage&) = delete;

	XImage* image = nullptr;  // its data is the segment's
	XShmSegmentInfo info = {};
	std::shared_ptr<ShmSegment> memory;
	size_t bytes = 0;  // the image's rows, in whole 64-byte blocks
};

// Makes and attaches one of width x height, in a segment of whole 64-byte
// blocks (so that the kits can take it as a bitmap's buffer); reuse is taken
// when it is large enough, else a fresh segment has its pages faulted in on
// another thread. False, with nothing left behind, when the server has no
// shared memory (or SAVERHOST_NO_XSHM is set) or refuses it; the refusal
// goes to a handler of its own, not to the caller's.
bool AttachShmImage(Display* display, Visual* visual, int depth, int width, int height,
	std::shared_ptr<ShmSegment> reuse, ShmImage* shared);

// The image without its pixels, which go with the segment's last holder.
void DestroyShmImage(ShmImage* shared);

// A bitmap in space whose buffer is the image's pixels (it holds the segment
// while it lives), when those are the kits' pixels of space for TrueColor
// masks like these and the image's rows are padded as the kits pad theirs;
// else null. This saves a screen-sized buffer and a copy into it.
std::unique_ptr<BBitmap> BitmapOverShmImage(const ShmImage& shared, unsigned long redMask,
	unsigned long greenMask, unsigned long blueMask, color_space space);

}  // namespace saverhost

#endif
