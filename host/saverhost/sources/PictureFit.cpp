// SPDX-License-Identifier: MIT
// Scaling through pixman, the X server's and cairo's pixel library.

#include "sources/PictureFit.h"

#include "sources/PictureDecoders.h"
#include "sources/PictureLimits.h"

#include <pixman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace saverhost {

namespace {

class PixmanImage {
public:
	explicit PixmanImage(pixman_image_t* image) : fImage(image) {}
	~PixmanImage()
	{
		if (fImage != nullptr)
			pixman_image_unref(fImage);
	}
	PixmanImage(const PixmanImage&) = delete;
	PixmanImage& operator=(const PixmanImage&) = delete;
	pixman_image_t* Get() const { return fImage; }

private:
	pixman_image_t* fImage;
};

// A B_RGB32 bitmap as pixman sees it: blue, green, red, alpha in memory is
// x8r8g8b8 on a little-endian machine, a8r8g8b8's layout on any machine.
pixman_image_t* ImageOf(const BBitmap& bitmap)
{
	return pixman_image_create_bits(PIXMAN_x8r8g8b8, kits::WidthOf(bitmap), kits::HeightOf(bitmap),
		static_cast<uint32_t*>(const_cast<void*>(bitmap.Bits())), bitmap.BytesPerRow());
}

}  // namespace

Size FittedSize(Size picture, Size frame)
{
	Size fitted = frame;
	// Compared across, so that no division rounds the choice.
	if (int64(picture.width) * frame.height > int64(frame.width) * picture.height)
		fitted.height = int32((int64(picture.height) * frame.width * 2 + picture.width) / (2 * int64(picture.width)));
	else
		fitted.width = int32((int64(picture.width) * frame.height * 2 + picture.height) / (2 * int64(picture.height)));
	fitted.width = std::clamp(fitted.width, int32(1), frame.width);
	fitted.height = std::clamp(fitted.height, int32(1), frame.height);
	return fitted;
}

std::unique_ptr<BBitmap> FitPicture(const BBitmap& picture, Size frame)
{
	const Size size = SizeOf(picture);
	const Size fitted = FittedSize(size, frame);
	std::unique_ptr<BBitmap> fit = MakePictureBitmap(frame.width, frame.height);
	const int32 left = (frame.width - fitted.width) / 2, top = (frame.height - fitted.height) / 2;

	if (fitted.width == size.width && fitted.height == size.height) {
		for (int32 y = 0; y < size.height; y++) {
			std::memcpy(static_cast<uint8*>(fit->Bits()) + size_t(top + y) * fit->BytesPerRow() + size_t(left) * 4,
				static_cast<const uint8*>(picture.Bits()) + size_t(y) * picture.BytesPerRow(), size_t(size.width) * 4);
		}
		MakeOpaque(*fit);
		return fit;
	}

	PixmanImage source(ImageOf(picture));
	PixmanImage target(ImageOf(*fit));
	if (source.Get() == nullptr || target.Get() == nullptr)
		FailBadInput("out of memory scaling a " + SizeText(size) + " picture");
	// Source pixels per target pixel, each way.
	const double scaleX = double(size.width) / fitted.width, scaleY = double(size.height) / fitted.height;
	pixman_transform_t transform;
	pixman_transform_init_scale(&transform, pixman_double_to_fixed(scaleX), pixman_double_to_fixed(scaleY));
	pixman_image_set_transform(source.Get(), &transform);
	// The edge pixels go on outward, so that the border is not darkened.
	pixman_image_set_repeat(source.Get(), PIXMAN_REPEAT_PAD);
	if (scaleX > 1 || scaleY > 1) {
		// Each target pixel the average of the source pixels it covers; a
		// way that grows is interpolated.
		int count = 0;
		pixman_fixed_t* parameters = pixman_filter_create_separable_convolution(&count,
			pixman_double_to_fixed(std::max(scaleX, 1.0)), pixman_double_to_fixed(std::max(scaleY, 1.0)),
			scaleX > 1 ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_LINEAR, scaleY > 1 ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_LINEAR,
			PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
		if (parameters == nullptr)
			FailBadInput("out of memory scaling a " + SizeText(size) + " picture");
		pixman_image_set_filter(source.Get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters, count);
		std::free(parameters);
	} else {
		pixman_image_set_filter(source.Get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
	}
	pixman_image_composite32(PIXMAN_OP_SRC, source.Get(), nullptr, target.Get(), 0, 0, 0, 0, left, top,
		fitted.width, fitted.height);
	MakeOpaque(*fit);
	return fit;
}

}  // namespace saverhost
