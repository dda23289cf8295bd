#include "outputs/files/YuvConverter.h"

#include "core/Failure.h"
#include "outputs/files/FfmpegLibrary.h"

#include <host/Pixels.h>

#include <cstring>

namespace saverhost {

YuvConverter::YuvConverter(int32 width, int32 height, color_space space, int32 frameWidth, int32 frameHeight)
	: fWidth(width), fHeight(height), fFrameWidth(frameWidth), fFrameHeight(frameHeight), fSpace(space)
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
	// Bicubic, as ffmpeg's command line scales; only the chroma is resampled.
	const FfmpegLibrary& av = Ffmpeg();
	fScaler = av.sws_getContext(width, height, source, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
		nullptr, nullptr);
	if (fScaler == nullptr)
		FailBadInput("cannot convert a view of " + std::to_string(width) + "x" + std::to_string(height)
			+ " into a video frame");
	// Full-range RGB in, BT.709 limited range out.
	av.sws_setColorspaceDetails(fScaler, av.sws_getCoefficients(SWS_CS_DEFAULT), 1,
		av.sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
}

YuvConverter::~YuvConverter()
{
	Ffmpeg().sws_freeContext(fScaler);
}

void YuvConverter::Convert(const BBitmap& view, AVFrame* into)
{
	const BBitmap* source = &view;
	if (fUnpacked) {
		kits::ConvertBitmap(view, *fUnpacked);
		source = fUnpacked.get();
	}
	const uint8_t* planes[4] = {static_cast<const uint8_t*>(source->Bits()), nullptr, nullptr, nullptr};
	const int strides[4] = {int(source->BytesPerRow()), 0, 0, 0};
	Ffmpeg().sws_scale(fScaler, planes, strides, 0, fHeight, into->data, into->linesize);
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
