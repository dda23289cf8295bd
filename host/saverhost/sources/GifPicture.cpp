// SPDX-License-Identifier: MIT
// GIF through giflib: the first frame of the file, placed on its logical
// screen as a viewer shows it, transparency and the screen around the frame
// black. Both sizes are checked before the frame is decoded.

#include "sources/PictureDecoders.h"
#include "sources/PictureLimits.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace saverhost {

namespace {

struct Input {
	const uint8* data;
	size_t size;
	size_t at;
};

int ReadInput(GifFileType* gif, GifByteType* out, int length)
{
	Input* input = static_cast<Input*>(gif->UserData);
	const size_t count = std::min(size_t(length < 0 ? 0 : length), input->size - input->at);
	std::memcpy(out, input->data + input->at, count);
	input->at += count;
	return int(count);
}

class GifFile {
public:
	explicit GifFile(GifFileType* gif) : fGif(gif) {}
	~GifFile()
	{
		if (fGif != NULL)
			DGifCloseFile(fGif, NULL);
	}
	GifFile(const GifFile&) = delete;
	GifFile& operator=(const GifFile&) = delete;
	GifFileType* operator->() const { return fGif; }
	GifFileType* Get() const { return fGif; }

private:
	GifFileType* fGif;
};

[[noreturn]] void FailGif(int error)
{
	if (error == D_GIF_ERR_READ_FAILED || error == D_GIF_ERR_EOF_TOO_SOON)
		FailBadInput("truncated image data");
	const char* message = GifErrorString(error);
	FailBadInput(std::string("corrupt GIF file: ") + (message != NULL ? message : "unknown error"));
}

// Reads up to the first frame's description; the transparent colour that
// the control block before it names, -1 for none.
int ReadToFirstFrame(GifFileType* gif)
{
	int transparent = -1;
	for (;;) {
		GifRecordType record;
		if (DGifGetRecordType(gif, &record) == GIF_ERROR)
			FailGif(gif->Error);
		if (record == TERMINATE_RECORD_TYPE)
			FailBadInput("corrupt GIF file: it holds no picture");
		if (record == IMAGE_DESC_RECORD_TYPE)
			break;
		if (record != EXTENSION_RECORD_TYPE)
			continue;
		int code = 0;
		GifByteType* block = NULL;
		if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
			FailGif(gif->Error);
		if (code == GRAPHICS_EXT_FUNC_CODE && block != NULL && block[0] >= 4)
			transparent = (block[1] & 1) != 0 ? block[4] : -1;
		while (block != NULL) {
			if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
				FailGif(gif->Error);
		}
	}
	if (DGifGetImageDesc(gif) == GIF_ERROR)
		FailGif(gif->Error);
	return transparent;
}

// Decodes the frame's rows onto the bitmap where the frame stands; what
// falls outside the screen is dropped.
void PaintFrame(GifFileType* gif, const ColorMapObject& colors, int transparent, BBitmap& bitmap)
{
	const GifImageDesc& frame = gif->Image;
	const int32 width = kits::WidthOf(bitmap), height = kits::HeightOf(bitmap);
	std::vector<GifPixelType> line(size_t(frame.Width));
	// Interlaced rows come in four passes.
	static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
	const int passes = frame.Interlace ? 4 : 1;
	for (int pass = 0; pass < passes; pass++) {
		const int start = frame.Interlace ? kStart[pass] : 0, step = frame.Interlace ? kStep[pass] : 1;
		for (int row = start; row < frame.Height; row += step) {
			if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
				FailGif(gif->Error);
			const int32 y = frame.Top + row;
			if (y < 0 || y >= height)
				continue;
			uint8* out = static_cast<uint8*>(bitmap.Bits()) + size_t(y) * bitmap.BytesPerRow();
			for (int column = 0; column < frame.Width; column++) {
				const int32 x = frame.Left + column;
				const int index = line[size_t(column)];
				if (x < 0 || x >= width || index == transparent || index >= colors.ColorCount)
					continue;
				const GifColorType& color = colors.Colors[index];
				out[4 * x] = color.Blue;
				out[4 * x + 1] = color.Green;
				out[4 * x + 2] = color.Red;
			}
		}
	}
}

}  // namespace

std::unique_ptr<BBitmap> DecodeGif(const uint8* data, size_t size)
{
	Input input = {data, size, 0};
	int error = 0;
	GifFile gif(DGifOpen(&input, ReadInput, &error));
	if (gif.Get() == NULL)
		FailGif(error);
	const int transparent = ReadToFirstFrame(gif.Get());

	const GifImageDesc frame = gif->Image;
	CheckPictureSize(uint64(frame.Width), uint64(frame.Height));
	// A screen of no size (some writers leave it out) is the frame's own.
	const int32 width = gif->SWidth > 0 ? gif->SWidth : frame.Left + frame.Width;
	const int32 height = gif->SHeight > 0 ? gif->SHeight : frame.Top + frame.Height;
	CheckPictureSize(uint64(width), uint64(height));
	const ColorMapObject* colors = frame.ColorMap != NULL ? frame.ColorMap : gif->SColorMap;
	if (colors == NULL || colors->Colors == NULL)
		FailBadInput("corrupt GIF file: no colour map");

	std::unique_ptr<BBitmap> bitmap = MakePictureBitmap(width, height);
	std::memset(bitmap->Bits(), 0, size_t(bitmap->BitsLength()));
	PaintFrame(gif.Get(), *colors, transparent, *bitmap);
	MakeOpaque(*bitmap);
	return bitmap;
}

}  // namespace saverhost
