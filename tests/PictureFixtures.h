// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_PICTURE_FIXTURES_H
#define QK_TESTS_PICTURE_FIXTURES_H

// Small pictures of known pixels written in each format saverhost reads,
// with the formats' own encoders: JPEG (libjpeg, an EXIF orientation
// through libexif), WebP still and animated (libwebp), GIF (giflib), HEIF
// and AVIF (libheif).

#include <Bitmap.h>
#include <host/Pixels.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <libexif/exif-data.h>
#include <libheif/heif.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace qktest {

// Three values are enough for an opaque colour, since alpha defaults to 255.
struct Color {
	uint8 red, green, blue, alpha = 255;
};

// A picture in memory, RGBA row by row.
struct Rgba {
	int width = 0, height = 0;
	std::vector<uint8> pixels;

	// Four bytes a pixel with no row padding: with width 10, (3, 2) starts at byte 92. The caller
	// keeps x and y inside the picture.
	Color At(int x, int y) const
	{
		const uint8* p = &pixels[(size_t(y) * width + x) * 4];
		return {p[0], p[1], p[2], p[3]};
	}
	void Set(int x, int y, Color c)
	{
		uint8* p = &pixels[(size_t(y) * width + x) * 4];
		p[0] = c.red, p[1] = c.green, p[2] = c.blue, p[3] = c.alpha;
	}
};

// Four quadrants of distinct, saturated colours: any turn or mirror of
// the picture moves them to other corners.
inline const Color kQuadrantColors[4] = {{230, 30, 30}, {30, 200, 40}, {40, 50, 220}, {240, 220, 40}};

// The colours go top left, top right, bottom left, bottom right: the lower half adds 2 to the
// index and the right half adds 1. With an odd size the middle column or row belongs to the right
// or lower half, so width 5 splits into 2 and 3.
inline Rgba Quadrants(int width, int height, const Color (&colors)[4] = kQuadrantColors)
{
	Rgba picture{width, height, std::vector<uint8>(size_t(width) * height * 4)};
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++)
			picture.Set(x, y, colors[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)]);
	}
	return picture;
}

inline Rgba Filled(int width, int height, Color color)
{
	const Color all[4] = {color, color, color, color};
	return Quadrants(width, height, all);
}

// The colour of a decoded B_RGB32 bitmap at (x, y).
inline Color PixelOf(const BBitmap& bitmap, int x, int y)
{
	// B_RGB32 keeps blue first in memory, so the channels are swapped back here. Rows are stepped
	// by BytesPerRow, which may include padding.
	const uint8* p = static_cast<const uint8*>(bitmap.Bits()) + size_t(y) * bitmap.BytesPerRow() + size_t(x) * 4;
	return {p[2], p[1], p[0], p[3]};
}

// The tolerance covers the colour channels only, to allow for lossy formats; alpha must match
// exactly.
inline ::testing::AssertionResult Near(Color got, Color want, int tolerance)
{
	if (std::abs(got.red - want.red) <= tolerance && std::abs(got.green - want.green) <= tolerance
		&& std::abs(got.blue - want.blue) <= tolerance && got.alpha == want.alpha)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "got (" << int(got.red) << "," << int(got.green) << "," << int(got.blue)
		<< "," << int(got.alpha) << "), want (" << int(want.red) << "," << int(want.green) << "," << int(want.blue)
		<< "," << int(want.alpha) << ") within " << tolerance;
}

inline std::vector<uint8> Bytes(const std::string& text)
{
	return std::vector<uint8>(text.begin(), text.end());
}

struct JpegOptions {
	int quality = 95;
	int orientation = 0;  // none written
	// Byte order of the EXIF block; it matters only when an orientation is written.
	ExifByteOrder order = EXIF_BYTE_ORDER_INTEL;
	bool progressive = false;
	bool gray = false;
	// Inks as Adobe's programs write them, inverted, with Adobe's marker.
	bool cmyk = false;
};

// Compresses the picture row by row into a buffer that libjpeg allocates, then copies it into the
// string. If both gray and cmyk are set, gray wins.
inline std::string EncodeJpeg(const Rgba& picture, JpegOptions options = {})
{
	jpeg_compress_struct info;
	jpeg_error_mgr errors;
	info.err = jpeg_std_error(&errors);
	jpeg_create_compress(&info);
	unsigned char* out = NULL;
	unsigned long size = 0;
	// Given a NULL buffer, libjpeg allocates one with malloc and enlarges it as needed. The
	// pointer and size are final only after jpeg_finish_compress, and the caller frees the buffer.
	jpeg_mem_dest(&info, &out, &size);
	info.image_width = JDIMENSION(picture.width);
	info.image_height = JDIMENSION(picture.height);
	info.input_components = options.gray ? 1 : options.cmyk ? 4 : 3;
	info.in_color_space = options.gray ? JCS_GRAYSCALE : options.cmyk ? JCS_CMYK : JCS_RGB;
	// Reads in_color_space, so that must be set first. It also fills in the component count and
	// sampling factors, so the changes to them must follow it.
	jpeg_set_defaults(&info);
	jpeg_set_quality(&info, options.quality, TRUE);
	// Full colour resolution, so that every block keeps its own colour.
	for (int c = 0; c < info.num_components; c++)
		info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
	if (options.progressive)
		jpeg_simple_progression(&info);
	jpeg_start_compress(&info, TRUE);
	// Extra markers may only be written between jpeg_start_compress and the first scanline.
	if (options.orientation != 0) {
		ExifData* exif = exif_data_new();
		exif_data_set_byte_order(exif, options.order);
		ExifEntry* entry = exif_entry_new();
		// The entry has to join the directory before exif_entry_initialize, which finds the byte
		// order through its parent. The directory takes its own reference, so ours is dropped at
		// the end.
		exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
		exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
		exif_set_short(entry->data, options.order, ExifShort(options.orientation));
		unsigned char* block = NULL;
		unsigned int length = 0;
		exif_data_save_data(exif, &block, &length);
		jpeg_write_marker(&info, JPEG_APP0 + 1, block, length);
		std::free(block);
		exif_entry_unref(entry);
		exif_data_unref(exif);
	}
	// Sized for the widest case, four bytes a pixel for CMYK; RGB fills three quarters of it and
	// gray one quarter.
	std::vector<uint8> row(size_t(picture.width) * 4);
	while (info.next_scanline < info.image_height) {
		const int y = int(info.next_scanline);
		for (int x = 0; x < picture.width; x++) {
			Color c = picture.At(x, y);
			// Gray takes the red channel alone, not a weighted mix.
			if (options.gray)
				row[size_t(x)] = c.red;
			else if (options.cmyk)  // no black ink: each inverted ink is the light of its colour
				row[size_t(x) * 4] = c.red, row[size_t(x) * 4 + 1] = c.green, row[size_t(x) * 4 + 2] = c.blue,
				row[size_t(x) * 4 + 3] = 255;
			else
				row[size_t(x) * 3] = c.red, row[size_t(x) * 3 + 1] = c.green, row[size_t(x) * 3 + 2] = c.blue;
		}
		JSAMPROW rows[1] = {row.data()};
		jpeg_write_scanlines(&info, rows, 1);
	}
	jpeg_finish_compress(&info);
	jpeg_destroy_compress(&info);
	std::string bytes(reinterpret_cast<char*>(out), size);
	std::free(out);
	return bytes;
}

// Lossless by default, so opaque pixels read back exactly; otherwise the quality is 90 and a
// comparison needs a tolerance.
inline std::string EncodeWebp(const Rgba& picture, bool lossless = true)
{
	uint8_t* out = NULL;
	size_t size = lossless
		? WebPEncodeLosslessRGBA(picture.pixels.data(), picture.width, picture.height, picture.width * 4, &out)
		: WebPEncodeRGBA(picture.pixels.data(), picture.width, picture.height, picture.width * 4, 90, &out);
	std::string bytes(reinterpret_cast<char*>(out), size);
	WebPFree(out);
	return bytes;
}

// Needs at least one frame, because the first sets the canvas size. Each frame lasts 100 ms.
inline std::string EncodeWebpAnimation(const std::vector<Rgba>& frames)
{
	WebPAnimEncoderOptions options;
	WebPAnimEncoderOptionsInit(&options);
	WebPAnimEncoder* encoder = WebPAnimEncoderNew(frames[0].width, frames[0].height, &options);
	WebPConfig config;
	WebPConfigInit(&config);
	config.lossless = 1;
	int timestamp = 0;
	for (const Rgba& frame : frames) {
		WebPPicture picture;
		WebPPictureInit(&picture);
		// Lossless coding works on ARGB pixels, so this is set before the import, which picks its
		// storage by it.
		picture.use_argb = 1;
		picture.width = frame.width;
		picture.height = frame.height;
		WebPPictureImportRGBA(&picture, frame.pixels.data(), frame.width * 4);
		WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
		WebPPictureFree(&picture);
		timestamp += 100;
	}
	// A NULL picture marks the end and so gives the last frame its duration: three frames start at
	// 0, 100 and 200, and this call passes 300.
	WebPAnimEncoderAdd(encoder, NULL, timestamp, NULL);
	WebPData data;
	WebPDataInit(&data);
	WebPAnimEncoderAssemble(encoder, &data);
	std::string bytes(reinterpret_cast<const char*>(data.bytes), data.size);
	WebPDataClear(&data);
	WebPAnimEncoderDelete(encoder);
	return bytes;
}

// One frame of a GIF: colour indices into the file's palette.
struct GifFrame {
	int left = 0, top = 0, width = 0, height = 0;
	std::vector<uint8> indices;
	// Palette index to show as transparent; -1 for none.
	int transparent = -1;
	bool interlaced = false;
};

// giflib's output callback: UserData is the string given to EGifOpen, and returning the full
// length reports success.
inline int WriteGifBytes(GifFileType* gif, const GifByteType* data, int length)
{
	static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size_t(length));
	return length;
}

inline std::string EncodeGif(int width, int height, const std::vector<Color>& palette,
	const std::vector<GifFrame>& frames)
{
	std::string bytes;
	int error = 0;
	GifFileType* gif = EGifOpen(&bytes, WriteGifBytes, &error);
	// Always 256 entries, the unused ones black, because a GIF colour table's size must be a power
	// of two. The palette may hold at most 256 colours.
	std::vector<GifColorType> colors(256);
	for (size_t i = 0; i < palette.size(); i++)
		colors[i] = {palette[i].red, palette[i].green, palette[i].blue};
	ColorMapObject* map = GifMakeMapObject(256, colors.data());
	EGifSetGifVersion(gif, true);
	EGifPutScreenDesc(gif, width, height, 8, 0, map);
	for (const GifFrame& frame : frames) {
		// The graphics control bytes: a flag for transparency, the delay as low and high byte (10
		// hundredths of a second), and the transparent index.
		const GifByteType control[4] = {GifByteType(frame.transparent >= 0 ? 1 : 0), 10, 0,
			GifByteType(frame.transparent >= 0 ? frame.transparent : 0)};
		EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
		EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, NULL);
		// giflib writes lines in the order given, so interlacing is done here. For height 10 the
		// passes write rows 0, 8; then 4; then 2, 6; then 1, 3, 5, 7, 9.
		static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
		for (int pass = 0; pass < (frame.interlaced ? 4 : 1); pass++) {
			for (int y = frame.interlaced ? kStart[pass] : 0; y < frame.height; y += frame.interlaced ? kStep[pass] : 1)
				EGifPutLine(gif, const_cast<GifPixelType*>(&frame.indices[size_t(y) * frame.width]), frame.width);
		}
	}
	// Closing writes the GIF's trailer, so the bytes are complete only after it.
	EGifCloseFile(gif, &error);
	GifFreeMapObject(map);
	return bytes;
}

inline heif_error WriteHeifBytes(heif_context*, const void* data, size_t size, void* userdata)
{
	static_cast<std::string*>(userdata)->append(static_cast<const char*>(data), size);
	return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// The picture as HEIF (heif_compression_HEVC) or AVIF (heif_compression_AV1);
// empty when libheif has no encoder for it here.
inline std::string EncodeHeif(const Rgba& picture, heif_compression_format format)
{
	heif_context* context = heif_context_alloc();
	heif_encoder* encoder = NULL;
	if (heif_context_get_encoder_for_format(context, format, &encoder).code != heif_error_Ok) {
		heif_context_free(context);
		return std::string();
	}
	// Still lossy at 95, so decoded colours need a tolerance.
	heif_encoder_set_lossy_quality(encoder, 95);
	heif_image* image = NULL;
	heif_image_create(picture.width, picture.height, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &image);
	heif_image_add_plane(image, heif_channel_interleaved, picture.width, picture.height, 8);
	int stride = 0;
	uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
	// Copied row by row because libheif's stride may be wider than the picture's own rows.
	for (int y = 0; y < picture.height; y++)
		std::memcpy(plane + size_t(y) * stride, &picture.pixels[size_t(y) * picture.width * 4], size_t(picture.width) * 4);
	std::string bytes;
	// If encoding fails, nothing is written and the result is empty, just as when there is no
	// encoder.
	if (heif_context_encode_image(context, image, encoder, NULL, NULL).code == heif_error_Ok) {
		heif_writer writer = {1, WriteHeifBytes};
		heif_context_write(context, &writer, &bytes);
	}
	heif_image_release(image);
	heif_encoder_release(encoder);
	heif_context_free(context);
	return bytes;
}

}  // namespace qktest

#endif
