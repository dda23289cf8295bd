// SPDX-License-Identifier: MIT
// WebP through libwebp: the size from the bitstream's header before
// anything is allocated; a still picture decoded straight into the bitmap
// (shrunk by libwebp's own averaging when it is to be shrunk anyway), an
// animation's first frame through libwebpdemux. Both are asked for colours
// premultiplied by alpha, which is transparency composited on black.

#include "sources/PictureDecoders.h"
#include "sources/PictureFit.h"
#include "sources/PictureLimits.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>

namespace saverhost {

namespace {

// Turns WebP data held in memory into an opaque bitmap, or fails as bad input. DecodeWebp is the
// way in: it reads the features, checks the size, then hands an animation to FirstFrame or decodes
// a still picture itself. On both paths the pixels land in a bitmap from MakePictureBitmap, and
// MakeOpaque comes last, once the colours are in place. libwebp's error codes end in FailStatus,
// whose cases need no break because none of them comes back.
[[noreturn]] void FailStatus(VP8StatusCode status)
{
	switch (status) {
		case VP8_STATUS_NOT_ENOUGH_DATA:
			FailBadInput("truncated image data");
		case VP8_STATUS_OUT_OF_MEMORY:
			FailBadInput("out of memory decoding the WebP picture");
		case VP8_STATUS_UNSUPPORTED_FEATURE:
			FailBadInput("unsupported WebP feature");
		default:
			FailBadInput("corrupt WebP file");
	}
}

// Owns the decoder, so that every way out of FirstFrame deletes it. It may hold null, since the
// result of WebPAnimDecoderNew is wrapped before it is checked; a copy would delete the decoder
// twice.
class AnimationDecoder {
public:
	explicit AnimationDecoder(WebPAnimDecoder* decoder) : fDecoder(decoder) {}
	~AnimationDecoder()
	{
		if (fDecoder != NULL)
			WebPAnimDecoderDelete(fDecoder);
	}
	AnimationDecoder(const AnimationDecoder&) = delete;
	AnimationDecoder& operator=(const AnimationDecoder&) = delete;
	WebPAnimDecoder* Get() const { return fDecoder; }

private:
	WebPAnimDecoder* fDecoder;
};

std::unique_ptr<BBitmap> FirstFrame(const uint8* data, size_t size, int32 width, int32 height)
{
	WebPAnimDecoderOptions options;
	if (!WebPAnimDecoderOptionsInit(&options))
		FailBadInput("cannot decode WebP animations (libwebpdemux is too old)");
	options.color_mode = MODE_bgrA;
	options.use_threads = 0;
	// Only points at the caller's bytes, which must stay unchanged while the decoder lives.
	WebPData whole = {data, size};
	AnimationDecoder decoder(WebPAnimDecoderNew(&whole, &options));
	WebPAnimInfo info;
	if (decoder.Get() == NULL || !WebPAnimDecoderGetInfo(decoder.Get(), &info))
		FailBadInput("corrupt WebP animation");
	// The copy below reads width * height * 4 bytes from a canvas-sized buffer, so a smaller
	// canvas would be read past its end.
	if (int32(info.canvas_width) != width || int32(info.canvas_height) != height)
		FailBadInput("corrupt WebP animation: its canvas is not the size its header says");
	// The frame's memory stays the decoder's: it is copied out before the decoder goes, and not
	// freed here.
	uint8* frame = NULL;
	int timestamp = 0;
	if (!WebPAnimDecoderGetNext(decoder.Get(), &frame, &timestamp) || frame == NULL)
		FailBadInput("corrupt WebP animation: its first frame cannot be decoded");
	std::unique_ptr<BBitmap> bitmap = MakePictureBitmap(width, height);
	uint8* row = static_cast<uint8*>(bitmap->Bits());
	// The decoder's rows are packed, the bitmap's may be padded, hence row by row: at width 3, row
	// 2 starts at byte 24 of the frame.
	for (int32 y = 0; y < height; y++, row += bitmap->BytesPerRow())
		std::memcpy(row, frame + size_t(y) * width * 4, size_t(width) * 4);
	MakeOpaque(*bitmap);
	return bitmap;
}

}  // namespace

std::unique_ptr<BBitmap> DecodeWebp(const uint8* data, size_t size, std::optional<Size> fitInto)
{
	WebPDecoderConfig config;
	if (!WebPInitDecoderConfig(&config))
		FailBadInput("cannot decode WebP pictures (libwebp is too old)");
	const VP8StatusCode features = WebPGetFeatures(data, size, &config.input);
	if (features != VP8_STATUS_OK)
		FailStatus(features);
	const int32 width = config.input.width, height = config.input.height;
	CheckPictureSize(uint64(width), uint64(height));
	// fitInto is not passed on: an animation's frame comes back at full canvas size.
	if (config.input.has_animation)
		return FirstFrame(data, size, width, height);

	Size target{width, height};
	if (fitInto) {
		const Size fitted = FittedSize(target, *fitInto);
		// Scales only when both sides shrink: 4000x3000 fitted to 800x600 is decoded at 800x600,
		// while a fit that keeps or enlarges either side decodes at full size.
		if (fitted.width < width && fitted.height < height) {
			target = fitted;
			config.options.use_scaling = 1;
			config.options.scaled_width = fitted.width;
			config.options.scaled_height = fitted.height;
		}
	}
	std::unique_ptr<BBitmap> bitmap = MakePictureBitmap(target.width, target.height);
	config.output.colorspace = MODE_bgrA;
	config.output.is_external_memory = 1;
	config.output.u.RGBA.rgba = static_cast<uint8*>(bitmap->Bits());
	config.output.u.RGBA.stride = bitmap->BytesPerRow();
	config.output.u.RGBA.size = size_t(bitmap->BitsLength());
	const VP8StatusCode decoded = WebPDecode(data, size, &config);
	// Leaves the bitmap's pixels alone, as they are external memory, and comes before the status
	// check because FailStatus does not return.
	WebPFreeDecBuffer(&config.output);
	if (decoded != VP8_STATUS_OK)
		FailStatus(decoded);
	MakeOpaque(*bitmap);
	return bitmap;
}

}  // namespace saverhost
