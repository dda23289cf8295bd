// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_SHM_IMAGE_H
#define SAVERHOST_X11_SHM_IMAGE_H

#include "x11/ScreenFormat.h"
#include "x11/ShmSegment.h"

#include <Bitmap.h>
#include <GraphicsDefs.h>

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <memory>
#include <optional>

namespace saverhost {

// An image whose pixels are a shared segment the X server has attached
// (MIT-SHM), for reads and puts that skip the socket. Its info stays where
// it was made, which the image points at, however the image moves. Going,
// it takes the image but not its pixels, which go with the segment's last
// holder; detaching it is its user's (the server may still be reading).
struct ShmImage {
	ShmImage() = default;
	ShmImage(ShmImage&& other) noexcept;
	ShmImage& operator=(ShmImage&& other) noexcept;
	~ShmImage();

	XImage* image = nullptr;  // its data is the segment's
	std::unique_ptr<XShmSegmentInfo> info;
	std::shared_ptr<ShmSegment> memory;
	size_t bytes = 0;  // the image's rows, in whole 64-byte blocks
};

// Makes and attaches one of width x height, in a segment of whole 64-byte
// blocks (so that the kits can take it as a bitmap's buffer); reuse is taken
// when it is large enough, else a fresh segment has its pages faulted in on
// another thread. None, with nothing left behind, when the server has no
// shared memory (or SAVERHOST_NO_XSHM is set) or refuses it; the refusal
// goes to a handler of its own, not to the caller's.
std::optional<ShmImage> AttachShmImage(Display* display, const ScreenFormat& format, int width, int height,
	std::shared_ptr<ShmSegment> reuse);

// A bitmap in space whose buffer is the image's pixels (it holds the segment
// while it lives), when those are the kits' pixels of space for TrueColor
// masks like these and the image's rows are padded as the kits pad theirs;
// else null. This saves a screen-sized buffer and a copy into it.
std::unique_ptr<BBitmap> BitmapOverShmImage(const ShmImage& shared, unsigned long redMask,
	unsigned long greenMask, unsigned long blueMask, color_space space);

}  // namespace saverhost

#endif
