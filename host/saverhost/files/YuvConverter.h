// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_YUV_CONVERTER_H
#define SAVERHOST_YUV_CONVERTER_H

#include <Bitmap.h>
#include <SupportDefs.h>

#include <memory>

struct AVFrame;
struct SwsContext;

namespace saverhost {

// A view's pixels as a video frame: 8-bit 4:2:0 in BT.709's limited range,
// what players and browsers take the colours of an untagged web video to be
// too. A frame larger than the view (an even size for an odd view) gets
// copies of the view's last column and row.
class YuvConverter {
public:
	// Throws saverhost::Failure (status 2) when the conversion cannot be
	// set up.
	YuvConverter(int32 width, int32 height, color_space space, int32 frameWidth, int32 frameHeight);
	~YuvConverter();

	// into: a writable AV_PIX_FMT_YUV420P frame of the frame's size.
	void Convert(const BBitmap& view, AVFrame* into);

private:
	YuvConverter(const YuvConverter&) = delete;
	YuvConverter& operator=(const YuvConverter&) = delete;

	int32 fWidth, fHeight;
	int32 fFrameWidth, fFrameHeight;
	// Views in colour spaces other than 24 and 32 bits go through a 32-bit
	// copy, unpacked as the kits and the PNG files unpack them.
	std::unique_ptr<BBitmap> fUnpacked;
	SwsContext* fScaler = nullptr;
	AVFrame* fSource = nullptr;  // the view's pixels, as the scaler takes them
};

}  // namespace saverhost

#endif
