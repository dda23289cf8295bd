// SPDX-License-Identifier: MIT
#ifndef _BITMAP_H
#define _BITMAP_H

#include <GraphicsDefs.h>
#include <Rect.h>

namespace kits {
class BitmapMemory;
class BitmapAccess;
}

enum {
	B_BITMAP_CLEAR_TO_WHITE = 0x00000001,
	B_BITMAP_ACCEPTS_VIEWS = 0x00000002,
	B_BITMAP_IS_AREA = 0x00000004,
	B_BITMAP_IS_CONTIGUOUS = 0x00000010,
};

// A pixel buffer. Rows are padded to a multiple of 4 bytes, and a new
// bitmap's pixels (padding included) are zero.
class BBitmap {
public:
	BBitmap(BRect bounds, color_space space, bool acceptsViews = false,
		bool needsContiguous = false);
	virtual ~BBitmap();

	status_t InitCheck() const;
	bool IsValid() const;

	void* Bits() const;
	int32 BitsLength() const;
	int32 BytesPerRow() const;
	color_space ColorSpace() const;
	BRect Bounds() const;

private:
	friend class kits::BitmapAccess;
	BBitmap(const BBitmap&) = delete;
	BBitmap& operator=(const BBitmap&) = delete;

	BRect fBounds;
	color_space fSpace;
	int32 fBytesPerRow;
	uint8* fBits;
	void* fBlock;
	size_t fLength;
	kits::BitmapMemory* fMemory;
	bool fMapped;  // straight from the system (large buffers)
};

#endif
