// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_VIDEO_DECODE_H
#define QK_TESTS_VIDEO_DECODE_H

// Reading back a written video with FFmpeg's libraries, as a player shows
// it: each frame in RGB through the colour description the file carries,
// and its distance from the frame saverhost drew. Shared by the tests and
// bench/video.

#include <Bitmap.h>
#include <host/Pixels.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace qktest {

// What the container and the stream say, and each frame's time.
struct VideoInfo {
	std::string container;  // FFmpeg's name: "mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm"
	std::string codec;      // "h264", "vp9"
	std::string pixelFormat;
	int width = 0, height = 0;
	AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
	AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
	AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
	AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
	AVRational frameRate = {0, 1};      // the stream's average
	std::vector<double> times;          // each decoded frame's, in seconds, in order
	double duration = 0;                // the container's, in seconds
	int64_t moovOffset = -1;            // MP4: where the index starts, -1 elsewhere
	int64_t mdatOffset = -1;            // MP4: where the frames start
};

// One decoded frame as 8-bit RGB, row after row.
struct RgbFrame {
	int width = 0, height = 0;
	std::vector<uint8_t> pixels;  // width * height * 3
	const uint8_t* At(int x, int y) const { return pixels.data() + (size_t(y) * width + x) * 3; }
};

namespace video_detail {

inline std::string Text(int code)
{
	char text[AV_ERROR_MAX_STRING_SIZE] = {};
	av_strerror(code, text, sizeof(text));
	return text;
}

// Where the top-level box of an MP4 file of that type starts, -1 for none.
inline int64_t BoxOffset(const std::string& path, const std::string& type)
{
	FILE* file = std::fopen(path.c_str(), "rb");
	if (file == nullptr)
		return -1;
	int64_t at = 0, found = -1;
	unsigned char head[16];
	while (std::fread(head, 1, 8, file) == 8) {
		uint64_t size = uint64_t(head[0]) << 24 | head[1] << 16 | head[2] << 8 | head[3];
		int64_t headSize = 8;
		if (size == 1 && std::fread(head + 8, 1, 8, file) == 8) {
			size = 0;
			for (int i = 8; i < 16; i++)
				size = size << 8 | head[i];
			headSize = 16;
		}
		if (std::string(reinterpret_cast<char*>(head) + 4, 4) == type) {
			found = at;
			break;
		}
		if (size < uint64_t(headSize))
			break;
		at += int64_t(size);
		if (fseeko(file, at, SEEK_SET) != 0)
			break;
	}
	std::fclose(file);
	return found;
}

}  // namespace video_detail

// Decodes every frame of the file's video stream; onFrame (when given) gets
// each one's number and time in seconds, and the frame in RGB, converted as the file's colour description says (BT.709
// limited range for ours), at the stream's size. Throws std::runtime_error
// when the file cannot be read.
inline VideoInfo DecodeVideo(const std::string& path,
	const std::function<void(size_t index, double time, const RgbFrame& frame)>& onFrame = {})
{
	using video_detail::Text;
	av_log_set_level(AV_LOG_ERROR);
	AVFormatContext* format = nullptr;
	int code = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
	if (code < 0)
		throw std::runtime_error(path + ": " + Text(code));
	struct Cleanup {
		AVFormatContext** format;
		AVCodecContext* decoder = nullptr;
		AVFrame* frame = av_frame_alloc();
		AVPacket* packet = av_packet_alloc();
		SwsContext* scaler = nullptr;
		~Cleanup()
		{
			sws_freeContext(scaler);
			av_packet_free(&packet);
			av_frame_free(&frame);
			avcodec_free_context(&decoder);
			avformat_close_input(format);
		}
	} held{&format};
	if ((code = avformat_find_stream_info(format, nullptr)) < 0)
		throw std::runtime_error(path + ": " + Text(code));
	const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
	if (index < 0)
		throw std::runtime_error(path + ": no video stream");
	AVStream* stream = format->streams[index];
	const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
	if (codec == nullptr)
		throw std::runtime_error(path + ": no decoder");
	held.decoder = avcodec_alloc_context3(codec);
	avcodec_parameters_to_context(held.decoder, stream->codecpar);
	if ((code = avcodec_open2(held.decoder, codec, nullptr)) < 0)
		throw std::runtime_error(path + ": " + Text(code));

	VideoInfo info;
	info.container = format->iformat->name;
	info.codec = codec->name;
	const AVCodecParameters* p = stream->codecpar;
	info.width = p->width;
	info.height = p->height;
	const char* pixels = av_get_pix_fmt_name(AVPixelFormat(p->format));
	info.pixelFormat = pixels != nullptr ? pixels : "";
	info.primaries = p->color_primaries;
	info.transfer = p->color_trc;
	info.matrix = p->color_space;
	info.range = p->color_range;
	info.frameRate = stream->avg_frame_rate;
	info.duration = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0;
	if (info.container.find("mp4") != std::string::npos) {
		info.moovOffset = video_detail::BoxOffset(path, "moov");
		info.mdatOffset = video_detail::BoxOffset(path, "mdat");
	}

	RgbFrame rgb;
	auto take = [&]() {
		for (;;) {
			code = avcodec_receive_frame(held.decoder, held.frame);
			if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
				return;
			if (code < 0)
				throw std::runtime_error(path + ": " + Text(code));
			const int64_t pts = held.frame->best_effort_timestamp;
			info.times.push_back(pts == AV_NOPTS_VALUE ? std::numeric_limits<double>::quiet_NaN()
				: double(pts) * av_q2d(stream->time_base));
			if (onFrame) {
				AVFrame* f = held.frame;
				held.scaler = sws_getCachedContext(held.scaler, f->width, f->height, AVPixelFormat(f->format),
					f->width, f->height, AV_PIX_FMT_RGB24,
					SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
				const int matrix = f->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
				sws_setColorspaceDetails(held.scaler, sws_getCoefficients(matrix),
					f->color_range == AVCOL_RANGE_JPEG ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
					1 << 16, 1 << 16);
				rgb.width = f->width;
				rgb.height = f->height;
				rgb.pixels.resize(size_t(f->width) * f->height * 3);
				uint8_t* planes[4] = {rgb.pixels.data(), nullptr, nullptr, nullptr};
				int strides[4] = {f->width * 3, 0, 0, 0};
				sws_scale(held.scaler, f->data, f->linesize, 0, f->height, planes, strides);
				onFrame(info.times.size() - 1, info.times.back(), rgb);
			}
			av_frame_unref(held.frame);
		}
	};
	while ((code = av_read_frame(format, held.packet)) >= 0) {
		if (held.packet->stream_index == index) {
			code = avcodec_send_packet(held.decoder, held.packet);
			av_packet_unref(held.packet);
			if (code < 0)
				throw std::runtime_error(path + ": " + Text(code));
			take();
		} else {
			av_packet_unref(held.packet);
		}
	}
	if (code != AVERROR_EOF)
		throw std::runtime_error(path + ": " + Text(code));
	avcodec_send_packet(held.decoder, nullptr);
	take();
	return info;
}

// The squared error of a decoded frame against a drawn one, summed over the
// drawn frame's pixels and channels (the decoded one may be larger: padded).
inline double SquaredError(const RgbFrame& decoded, const BBitmap& drawn)
{
	const int width = kits::WidthOf(drawn), height = kits::HeightOf(drawn);
	if (decoded.width < width || decoded.height < height)
		return std::numeric_limits<double>::infinity();
	double sum = 0;
	if (drawn.ColorSpace() == B_RGB32) {
		// PNG files read back: blue, green, red, unused.
		for (int y = 0; y < height; y++) {
			const uint8_t* want = kits::RowOf(drawn, y);
			const uint8_t* got = decoded.At(0, y);
			int64_t row = 0;
			for (int x = 0; x < width; x++, want += 4, got += 3) {
				const int dr = got[0] - want[2], dg = got[1] - want[1], db = got[2] - want[0];
				row += dr * dr + dg * dg + db * db;
			}
			sum += double(row);
		}
		return sum;
	}
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			const rgb_color want = kits::PixelAt(drawn, x, y);
			const uint8_t* got = decoded.At(x, y);
			const int dr = got[0] - want.red, dg = got[1] - want.green, db = got[2] - want.blue;
			sum += double(dr * dr + dg * dg + db * db);
		}
	}
	return sum;
}

// PSNR in dB of a mean squared error over 8-bit channels.
inline double Psnr(double squaredError, double samples)
{
	const double mse = squaredError / samples;
	return mse <= 0 ? 100.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace qktest

#endif
