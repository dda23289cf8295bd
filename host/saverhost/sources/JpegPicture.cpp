// SPDX-License-Identifier: MIT
// JPEG through libjpeg(-turbo): the size from the header before anything
// is allocated, decoded at 1/2, 1/4 or 1/8 of it when the picture is to be
// shrunk that much anyway, and turned upright by the EXIF orientation that
// cameras and phones write (read with libexif).

#include "sources/PictureDecoders.h"
#include "sources/PictureLimits.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <libexif/exif-data.h>

namespace saverhost {

namespace {

// A progressive file may ask for any number of scans, each a pass over the
// blocks of the components it holds: past this many it is a forged file,
// not a slow one, and so it is past this many blocks in all (some 20 ns
// each here, half a second; a photo's ten scans of 8192x8192 in full colour
// are 13 million).
const int kMaxScans = 500;
const uint64 kMaxScanBlocks = uint64(24) << 20;
// And whatever the scans, no decode takes longer (of this thread's time in
// libjpeg; our own rows, bounded by the picture's size, are not counted:
// under a sanitizer they take longer than libjpeg): coded data refined bit
// by bit decodes at some 35 MB a second.
const double kMostDecodeSeconds = 1.0;

double ThreadSeconds()
{
	timespec now;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// libjpeg ends a call that fails through error_exit, which must not
// return: it jumps back to the setjmp of the call, in the reader below,
// over libjpeg's own frames only.
struct ErrorManager {
	jpeg_error_mgr manager;  // first, so that libjpeg's pointer is to the whole
	std::jmp_buf jump;
	char message[JMSG_LENGTH_MAX];
	int scan = 0;         // the last scan counted in blocks
	uint64 blocks = 0;    // of the scans so far
	double started = 0;   // of the thread's time
	double ours = 0;      // of it since, spent in our own rows, not libjpeg's
};

[[noreturn]] void Stop(j_common_ptr info, const char* prefix, const char* message)
{
	auto* errors = reinterpret_cast<ErrorManager*>(info->err);
	std::snprintf(errors->message, sizeof(errors->message), "%s%s", prefix, message);
	std::longjmp(errors->jump, 1);
}

[[noreturn]] void OnError(j_common_ptr info)
{
	char message[JMSG_LENGTH_MAX];
	(*info->err->format_message)(info, message);
	Stop(info, "corrupt JPEG file: ", message);
}

// Warnings go unsaid (cameras write files with stray bytes that every
// viewer shows), but data that ends early is an error, whether the file
// ends (a copy cut short) or a marker comes first (one cut short and closed
// with its end marker): libjpeg would paint the rest grey.
void OnMessage(j_common_ptr info, int level)
{
	if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER))
		Stop(info, "", "truncated image data");
}

// The blocks a new scan passes over, added up; too many is a forged file.
void CountScan(j_decompress_ptr info, ErrorManager* errors)
{
	if (info->input_scan_number == errors->scan)
		return;
	errors->scan = info->input_scan_number;
	for (int i = 0; i < info->comps_in_scan; i++)
		errors->blocks += uint64(info->cur_comp_info[i]->width_in_blocks) * info->cur_comp_info[i]->height_in_blocks;
	// No object with a destructor here: Stop jumps over this frame.
	char message[96];
	if (info->input_scan_number > kMaxScans)
		std::snprintf(message, sizeof(message), "more than %d scans", kMaxScans);
	else if (errors->blocks > kMaxScanBlocks)
		std::snprintf(message, sizeof(message), "too many scans for a %ux%u picture (%d)", info->image_width,
			info->image_height, info->input_scan_number);
	else
		return;
	Stop(reinterpret_cast<j_common_ptr>(info), "corrupt JPEG file: ", message);
}

void OnProgress(j_common_ptr info)
{
	auto* errors = reinterpret_cast<ErrorManager*>(info->err);
	if (info->is_decompressor)
		CountScan(reinterpret_cast<j_decompress_ptr>(info), errors);
	if (errors->started > 0 && ThreadSeconds() - errors->started - errors->ours > kMostDecodeSeconds)
		Stop(info, "", "the picture takes more than a second to decode (a damaged or forged file?)");
}

// The EXIF orientation of the file, 1 (upright) to 8; 1 when it has none.
int Orientation(const jpeg_decompress_struct& info)
{
	for (jpeg_saved_marker_ptr marker = info.marker_list; marker != NULL; marker = marker->next) {
		if (marker->marker != JPEG_APP0 + 1 || marker->data_length < 6
			|| std::memcmp(marker->data, "Exif\0\0", 6) != 0)
			continue;
		ExifData* exif = exif_data_new();
		if (exif == NULL)
			return 1;
		// Read as written: the fix-ups that make a file conform are for
		// writing it back.
		exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
		exif_data_load_data(exif, marker->data, marker->data_length);
		int orientation = 1;
		ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
		if (entry != NULL && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->size >= 2)
			orientation = exif_get_short(entry->data, exif_data_get_byte_order(exif));
		exif_data_unref(exif);
		return orientation >= 1 && orientation <= 8 ? orientation : 1;
	}
	return 1;
}

// Where the decoded pixel (x, y) of a width x height picture goes in the
// upright one, as the first pixel of row y and the step to the next, in
// bytes. Orientations 5 to 8 swap width and height.
void RowPlacement(int orientation, int32 width, int32 height, int32 y, ptrdiff_t stride, ptrdiff_t* start,
	ptrdiff_t* step)
{
	const ptrdiff_t lastX = width - 1, flippedY = height - 1 - y;
	switch (orientation) {
		case 2: *start = y * stride + lastX * 4; *step = -4; break;
		case 3: *start = flippedY * stride + lastX * 4; *step = -4; break;
		case 4: *start = flippedY * stride; *step = 4; break;
		case 5: *start = ptrdiff_t(y) * 4; *step = stride; break;
		case 6: *start = flippedY * 4; *step = stride; break;
		case 7: *start = lastX * stride + flippedY * 4; *step = -stride; break;
		case 8: *start = lastX * stride + ptrdiff_t(y) * 4; *step = -stride; break;
		default: *start = y * stride; *step = 4; break;
	}
}

class JpegReader {
public:
	JpegReader(const uint8* data, size_t size) : fData(data), fSize(size)
	{
		std::memset(&fInfo, 0, sizeof(fInfo));
		fInfo.err = jpeg_std_error(&fErrors.manager);
		fErrors.manager.error_exit = OnError;
		fErrors.manager.emit_message = OnMessage;
		fErrors.message[0] = '\0';
		fProgress.progress_monitor = OnProgress;
	}
	~JpegReader() { jpeg_destroy_decompress(&fInfo); }
	JpegReader(const JpegReader&) = delete;
	JpegReader& operator=(const JpegReader&) = delete;

	const char* Message() const { return fErrors.message; }
	jpeg_decompress_struct& Info() { return fInfo; }

	bool ReadHeader()
	{
		if (setjmp(fErrors.jump))
			return false;
		jpeg_create_decompress(&fInfo);
		fInfo.progress = &fProgress;
		jpeg_mem_src(&fInfo, fData, static_cast<unsigned long>(fSize));
		jpeg_save_markers(&fInfo, JPEG_APP0 + 1, 0xffff);
		jpeg_read_header(&fInfo, TRUE);
		return true;
	}

	bool Start(int32 shrink)
	{
		if (setjmp(fErrors.jump))
			return false;
		fErrors.started = ThreadSeconds();
		fInfo.scale_num = 1;
		fInfo.scale_denom = static_cast<unsigned int>(shrink);
		fCmyk = fInfo.jpeg_color_space == JCS_CMYK || fInfo.jpeg_color_space == JCS_YCCK;
		fInfo.out_color_space = fCmyk ? JCS_CMYK : JCS_EXT_BGRX;
		jpeg_start_decompress(&fInfo);
		return true;
	}

	// Every row, turned by orientation into the bitmap's bits.
	bool ReadRows(int orientation, uint8* bits, ptrdiff_t stride, std::vector<uint8>& row)
	{
		if (setjmp(fErrors.jump))
			return false;
		const int32 width = int32(fInfo.output_width), height = int32(fInfo.output_height);
		// Adobe's CMYK files hold the inks inverted.
		const bool inverted = fInfo.saw_Adobe_marker;
		while (fInfo.output_scanline < fInfo.output_height) {
			const int32 y = int32(fInfo.output_scanline);
			JSAMPROW rows[1] = {row.data()};
			if (jpeg_read_scanlines(&fInfo, rows, 1) != 1)
				Stop(reinterpret_cast<j_common_ptr>(&fInfo), "", "truncated image data");
			const double rowStarted = ThreadSeconds();
			ptrdiff_t start, step;
			RowPlacement(orientation, width, height, y, stride, &start, &step);
			uint8* out = bits + start;
			const uint8* in = row.data();
			for (int32 x = 0; x < width; x++, in += 4, out += step) {
				if (fCmyk) {
					const uint32 c = in[0], m = in[1], yellow = in[2], k = in[3];
					const uint32 ink = inverted ? k : 255 - k;
					out[0] = uint8(((inverted ? yellow : 255 - yellow) * ink + 127) / 255);
					out[1] = uint8(((inverted ? m : 255 - m) * ink + 127) / 255);
					out[2] = uint8(((inverted ? c : 255 - c) * ink + 127) / 255);
				} else {
					out[0] = in[0];
					out[1] = in[1];
					out[2] = in[2];
				}
				out[3] = 255;
			}
			fErrors.ours += ThreadSeconds() - rowStarted;
		}
		return true;
	}

private:
	const uint8* fData;
	size_t fSize;
	jpeg_decompress_struct fInfo;
	ErrorManager fErrors;
	jpeg_progress_mgr fProgress;
	bool fCmyk = false;
};

}  // namespace

std::unique_ptr<BBitmap> DecodeJpeg(const uint8* data, size_t size, std::optional<Size> fitInto)
{
	JpegReader reader(data, size);
	if (!reader.ReadHeader())
		FailBadInput(reader.Message());
	jpeg_decompress_struct& info = reader.Info();
	CheckPictureSize(info.image_width, info.image_height);
	const int orientation = Orientation(info);
	const bool turned = orientation >= 5;
	const Size upright = turned ? Size{int32(info.image_height), int32(info.image_width)}
		: Size{int32(info.image_width), int32(info.image_height)};
	if (!reader.Start(ShrinkFactor(upright, fitInto, 8)))
		FailBadInput(reader.Message());

	const int32 width = int32(info.output_width), height = int32(info.output_height);
	std::unique_ptr<BBitmap> bitmap = turned ? MakePictureBitmap(height, width) : MakePictureBitmap(width, height);
	std::vector<uint8> row(size_t(width) * 4);
	if (!reader.ReadRows(orientation, static_cast<uint8*>(bitmap->Bits()), bitmap->BytesPerRow(), row))
		FailBadInput(reader.Message());
	return bitmap;
}

}  // namespace saverhost
