// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_FFMPEG_LIBRARY_H
#define SAVERHOST_FFMPEG_LIBRARY_H

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace saverhost {

// FFmpeg's libraries and the 130 more they bring cost about 50 ms at every
// start: they are loaded, by their SONAMEs, only when a video file is to be
// written. Each function is bound as a linked library's would be (a
// preloaded definition comes first), else from the library itself.
#define SAVERHOST_FFMPEG_FUNCTIONS(X) \
	X(av_dict_free) X(av_dict_set) X(av_frame_alloc) X(av_frame_free) X(av_frame_get_buffer) \
	X(av_frame_make_writable) X(av_free) X(av_freep) X(av_log_set_callback) X(av_malloc) X(av_reduce) \
	X(av_opt_set_int) X(av_rescale) X(av_strdup) X(av_strerror) \
	X(av_packet_alloc) X(av_packet_free) X(av_packet_rescale_ts) X(av_packet_unref) \
	X(avcodec_alloc_context3) X(avcodec_find_encoder_by_name) X(avcodec_free_context) X(avcodec_open2) \
	X(avcodec_parameters_from_context) X(avcodec_receive_packet) X(avcodec_send_frame) \
	X(av_guess_format) X(av_write_frame) X(av_write_trailer) X(avformat_alloc_output_context2) \
	X(avformat_free_context) X(avformat_new_stream) X(avformat_write_header) X(avio_alloc_context) \
	X(avio_context_free) X(avio_flush) \
	X(sws_alloc_context) X(sws_freeContext) X(sws_getCoefficients) X(sws_init_context) X(sws_scale_frame) \
	X(sws_setColorspaceDetails)

struct FfmpegLibrary {
#define SAVERHOST_FFMPEG_SLOT(name) decltype(&::name) name = nullptr;
	SAVERHOST_FFMPEG_FUNCTIONS(SAVERHOST_FFMPEG_SLOT)
#undef SAVERHOST_FFMPEG_SLOT
};

// The functions, loaded once from any thread; a Failure (status 2, "cannot
// load FFmpeg's libraries (why)") when they cannot be, then and on every
// later call.
const FfmpegLibrary& Ffmpeg();

}  // namespace saverhost

#endif
