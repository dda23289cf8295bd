// SPDX-License-Identifier: MIT
#include "files/YuvConverter.h"

#include "core/Failure.h"
#include "files/FfmpegLibrary.h"
#include "files/FfmpegMessages.h"

#include <host/Pixels.h>

#include <cstring>

namespace saverhost {

namespace {

// Slices converted side by side.
const int kThreads = 4;

}  // namespace

YuvConverter::YuvConverter(int32 width, int32 height, color_space space, int32 frameWidth, int32 frameHeight)
	: fWidth(width), fHeight(height), fFrameWidth(frameWidth), fFrameHeight(frameHeight)
{
	AVPixelFormat source = AV_PIX_FMT_BGR0;  // B_RGB32's bytes: blue, green, red, unused
	if (space == B_RGB24) {
		source = AV_PIX_FMT_BGR24;
	} else if (space != B_RGB32 && space != B_RGBA32) {
		fUnpacked = std::make_unique<BBitmap>(BRect(0, 0, width - 1, height - 1), B_RGB32);
		if (fUnpacked->InitCheck() != B_OK)
			FailBadInput("out of memory for a video frame of " + std::to_string(width) + "x"
				+ std::to_string(height));
	}
	// Bicubic, as ffmpeg's command line scales (only the chroma is
	// resampled), in slices side by side: on the frame loop's thread alone
	// it would take longer than a frame's drawing and encoding.
	const FfmpegLibrary& av = Ffmpeg();
	fScaler = av.sws_alloc_context();
	const bool made = fScaler != nullptr && av.av_opt_set_int(fScaler, "srcw", width, 0) >= 0
		&& av.av_opt_set_int(fScaler, "srch", height, 0) >= 0
		&& av.av_opt_set_int(fScaler, "src_format", source, 0) >= 0
		&& av.av_opt_set_int(fScaler, "dstw", width, 0) >= 0 && av.av_opt_set_int(fScaler, "dsth", height, 0) >= 0
		&& av.av_opt_set_int(fScaler, "dst_format", AV_PIX_FMT_YUV420P, 0) >= 0
		&& av.av_opt_set_int(fScaler, "sws_flags", SWS_BICUBIC, 0) >= 0
		&& av.av_opt_set_int(fScaler, "threads", kThreads, 0) >= 0
		&& av.sws_init_context(fScaler, nullptr, nullptr) >= 0;
	if (!made)
		FailBadInput("cannot convert a view of " + std::to_string(width) + "x" + std::to_string(height)
			+ " into a video frame");
	// Full-range RGB in, BT.709 limited range out.
	av.sws_setColorspaceDetails(fScaler, av.sws_getCoefficients(SWS_CS_DEFAULT), 1,
		av.sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
	fSource = av.av_frame_alloc();
	if (fSource == nullptr)
		FailBadInput("out of memory");
	fSource->format = source;
	fSource->width = width;
	fSource->height = height;
}

YuvConverter::~YuvConverter()
{
	Ffmpeg().sws_freeContext(fScaler);
	Ffmpeg().av_frame_free(&fSource);
}

void YuvConverter::Convert(const BBitmap& view, AVFrame* into)
{
	const BBitmap* source = &view;
	if (fUnpacked) {
		kits::ConvertBitmap(view, *fUnpacked);
		source = fUnpacked.get();
	}
	fSource->data[0] = static_cast<uint8_t*>(source->Bits());
	fSource->linesize[0] = int(source->BytesPerRow());
	// The scaler writes the view's size; the padding follows.
	into->width = fWidth;
	into->height = fHeight;
	const int code = Ffmpeg().sws_scale_frame(fScaler, into, fSource);
	into->width = fFrameWidth;
	into->height = fFrameHeight;
	if (code < 0)
		FailBadInput("cannot convert a view of " + std::to_string(fWidth) + "x" + std::to_string(fHeight)
			+ " into a video frame: " + FfmpegFailure(code));
	// The padding repeats the last column and row; the chroma planes of an
	// odd view already cover it.
	uint8_t* luma = into->data[0];
	const int stride = into->linesize[0];
	if (fFrameWidth > fWidth) {
		for (int32 y = 0; y < fHeight; y++) {
			uint8_t* row = luma + size_t(y) * stride;
			std::memset(row + fWidth, row[fWidth - 1], size_t(fFrameWidth - fWidth));
		}
	}
	for (int32 y = fHeight; y < fFrameHeight; y++)
		std::memcpy(luma + size_t(y) * stride, luma + size_t(fHeight - 1) * stride, size_t(fFrameWidth));
}

}  // namespace saverhost
