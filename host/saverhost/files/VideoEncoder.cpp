// SPDX-License-Identifier: MIT
#include "files/VideoEncoder.h"

#include "core/Failure.h"
#include "core/Quoting.h"
#include "files/FfmpegLibrary.h"
#include "files/FfmpegMessages.h"

#include <vector>

namespace saverhost {

namespace {

// Encodes frames with an FFmpeg codec and muxes the packets into a file that stays temporary until
// Commit. The constructor looks up encoder and container, Open starts the codec and writes the
// header, and each Encode sends one frame and drains the packets that are ready. End flushes the
// encoder and writes the trailer, after which Commit may put the file in place. Errors go through
// Fail, which frees the FFmpeg objects and drops the temporary file before it throws. Options
// reach FFmpeg in a Dictionary, which frees its entries when it goes out of scope.
class Dictionary {
public:
	explicit Dictionary(const std::vector<std::pair<std::string, std::string>>& options)
	{
		for (const auto& [name, value] : options)
			Ffmpeg().av_dict_set(&fEntries, name.c_str(), value.c_str(), 0);
	}
	~Dictionary() { Ffmpeg().av_dict_free(&fEntries); }
	Dictionary(const Dictionary&) = delete;
	Dictionary& operator=(const Dictionary&) = delete;

	// FFmpeg replaces the dictionary with one of the options it did not use, hence the pointer to
	// a pointer; the destructor frees whichever is left.
	AVDictionary** Entries() { return &fEntries; }

private:
	AVDictionary* fEntries = nullptr;
};

std::string SizeText(int32 width, int32 height)
{
	return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

VideoEncoder::VideoEncoder(std::string path, const VideoFormat& format, int quality)
	: fPath(path), fFormat(format), fQuality(quality), fOutput(std::move(path))
{
	const FfmpegLibrary& av = Ffmpeg();
	KeepFfmpegMessages();
	fCodec = av.avcodec_find_encoder_by_name(format.encoder);
	if (fCodec == nullptr)
		Fail(std::string("the installed FFmpeg libraries have no ") + format.codec + " encoder (" + format.encoder
			+ "), which " + format.name + " files need");
	fContainer = av.av_guess_format(format.muxer, nullptr, nullptr);
	if (fContainer == nullptr)
		Fail(std::string("the installed FFmpeg libraries cannot write ") + format.name + " files");
	// Lower numbers mean better quality, and both ends of the range are allowed.
	if (quality < format.bestQuality || quality > format.worstQuality)
		Fail("quality " + std::to_string(quality) + " is not from " + std::to_string(format.bestQuality) + " to "
			+ std::to_string(format.worstQuality));
}

VideoEncoder::~VideoEncoder()
{
	Release();
}

void VideoEncoder::Release()
{
	// The codec is found before anything that needs freeing is made, so null means there is
	// nothing to release.
	if (fCodec == nullptr)
		return;
	const FfmpegLibrary& av = Ffmpeg();
	// Both calls accept null and reset the pointer, so Release can follow a half-done Open and can
	// run again from the destructor.
	av.av_packet_free(&fPacket);
	av.avcodec_free_context(&fEncoder);
	if (fMuxer != nullptr) {
		// The muxer only borrows this context; fOutput owns it and frees it.
		fMuxer->pb = nullptr;
		av.avformat_free_context(fMuxer);
		fMuxer = nullptr;
	}
	fOutput.Abort();
}

void VideoEncoder::Fail(const std::string& reason)
{
	Release();
	FailBadInput(QuotedName(fPath) + ": " + reason);
}

// What a failed write tells: the file's error before FFmpeg's.
std::string VideoEncoder::WriteFailure(int code) const
{
	const std::string file = fOutput.WriteFailure();
	return file.empty() ? "cannot write " + std::string(fFormat.name) + ": " + FfmpegFailure(code) : file;
}

void VideoEncoder::Open(int32 width, int32 height, bigtime_t frameMicros)
{
	// Fail releases everything, so a second Open also discards the video already begun.
	if (fEncoder != nullptr)
		Fail("the video was begun already");
	if (width <= 0 || height <= 0)
		Fail("cannot store frames of " + SizeText(width, height));
	int num = 1, den = 100;
	// The frame time as a fraction of a second in lowest terms: 40000 microseconds become 1/25.
	// Zero or less counts as one microsecond.
	Ffmpeg().av_reduce(&num, &den, frameMicros > 0 ? frameMicros : 1, 1000000, 1 << 30);
	// The codec goes first: the stream copies its parameters, and a codec that cannot start fails
	// before a temporary file is made.
	OpenCodec(width, height, num, den);
	OpenFile();
}

void VideoEncoder::OpenCodec(int32 width, int32 height, int frameNum, int frameDen)
{
	const FfmpegLibrary& av = Ffmpeg();
	fEncoder = av.avcodec_alloc_context3(fCodec);
	fPacket = av.av_packet_alloc();
	if (fEncoder == nullptr || fPacket == nullptr)
		Fail("out of memory");
	fEncoder->width = width;
	fEncoder->height = height;
	// Frames given to Encode must have this pixel format and the size set above.
	fEncoder->pix_fmt = AV_PIX_FMT_YUV420P;
	// One tick is one frame, so timestamps count frames: at 1/25, frame 50 starts at 2 s.
	fEncoder->time_base = {frameNum, frameDen};
	fEncoder->framerate = {frameDen, frameNum};
	// What browsers and players are to show the colours as.
	fEncoder->color_primaries = AVCOL_PRI_BT709;
	fEncoder->color_trc = AVCOL_TRC_BT709;
	fEncoder->colorspace = AVCOL_SPC_BT709;
	fEncoder->color_range = AVCOL_RANGE_MPEG;
	// Such containers hold the codec's headers once, in the file's own header. The flag has effect
	// only if set before avcodec_open2.
	if (fContainer->flags & AVFMT_GLOBALHEADER)
		fEncoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
	Dictionary options(PlanVideo(fFormat, fQuality, width, height).options);
	// Drops any older logged error, so that it is not told as the reason this codec failed to
	// open.
	TakeFfmpegError();
	const int code = av.avcodec_open2(fEncoder, fCodec, options.Entries());
	if (code < 0)
		Fail(std::string("cannot start the ") + fFormat.codec + " encoder at " + SizeText(width, height) + ": "
			+ FfmpegFailure(code));
}

void VideoEncoder::OpenFile()
{
	const FfmpegLibrary& av = Ffmpeg();
	if (av.avformat_alloc_output_context2(&fMuxer, fContainer, nullptr, nullptr) < 0 || fMuxer == nullptr)
		Fail("out of memory");
	fStream = av.avformat_new_stream(fMuxer, nullptr);
	if (fStream == nullptr || av.avcodec_parameters_from_context(fStream->codecpar, fEncoder) < 0)
		Fail("out of memory");
	// Only a proposal: avformat_write_header may choose another time base, which is why Drain
	// rescales each packet.
	fStream->time_base = fEncoder->time_base;
	fStream->avg_frame_rate = fEncoder->framerate;
	fOutput.Open();
	fMuxer->pb = fOutput.Context();
	// Where a muxer that reads its file back finds it.
	av.av_freep(&fMuxer->url);
	// Has to come from FFmpeg's allocator, because the muxer frees it with itself.
	fMuxer->url = av.av_strdup(fOutput.Url().c_str());
	Dictionary options(MuxerOptions(fFormat));
	const int code = av.avformat_write_header(fMuxer, options.Entries());
	if (code < 0)
		Fail(WriteFailure(code));
}

void VideoEncoder::Encode(AVFrame* frame)
{
	if (fEncoder == nullptr)
		Fail("the video was not begun");
	const int code = Ffmpeg().avcodec_send_frame(fEncoder, frame);
	if (code < 0)
		Fail(std::string("cannot encode ") + fFormat.codec + ": " + FfmpegFailure(code));
	// Emptying the encoder after each frame leaves it room for the next, so avcodec_send_frame
	// needs no retry.
	Drain([]() { return false; });
}

bool VideoEncoder::End(const std::function<bool()>& stopped)
{
	if (fEncoder == nullptr)
		Fail("the video was not begun");
	const FfmpegLibrary& av = Ffmpeg();
	// A null frame says that no more will come; the encoder then gives out the packets it held
	// back.
	int code = av.avcodec_send_frame(fEncoder, nullptr);
	if (code < 0)
		Fail(std::string("cannot encode ") + fFormat.codec + ": " + FfmpegFailure(code));
	// Once stopped, the file has no trailer and must not be committed.
	if (!Drain(stopped))
		return false;
	code = av.av_write_trailer(fMuxer);
	if (code < 0)
		Fail(WriteFailure(code));
	return true;
}

// Every packet the encoder has ready, into the file.
bool VideoEncoder::Drain(const std::function<bool()>& stopped)
{
	const FfmpegLibrary& av = Ffmpeg();
	for (;;) {
		if (stopped())
			return false;
		int code = av.avcodec_receive_packet(fEncoder, fPacket);
		// EAGAIN means the encoder wants another frame first, EOF that it is fully flushed.
		if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
			return true;
		if (code < 0)
			Fail(std::string("cannot encode ") + fFormat.codec + ": " + FfmpegFailure(code));
		// Each frame shows for one frame time, the last one too.
		fPacket->duration = 1;
		// Taken before the rescale, while pts still counts frames: a pts of 49 ends at 50.
		const int64 end = fPacket->pts + 1;
		av.av_packet_rescale_ts(fPacket, fEncoder->time_base, fStream->time_base);
		fPacket->stream_index = fStream->index;
		code = av.av_write_frame(fMuxer, fPacket);
		// av_write_frame leaves the packet's data with the caller, so it is released here whether
		// or not the write worked.
		av.av_packet_unref(fPacket);
		if (code < 0)
			Fail(WriteFailure(code));
		// Packets may arrive out of display order, so the highest end counts, not the latest: pts
		// 0, 4, 2 leave 5.
		if (end > fWritten)
			fWritten = end;
	}
}

long long VideoEncoder::Commit()
{
	if (fMuxer == nullptr)
		Fail("the video was not begun");
	// The muxer must go before fOutput.Commit, which frees the context it writes through.
	fMuxer->pb = nullptr;
	Ffmpeg().avformat_free_context(fMuxer);
	fMuxer = nullptr;
	const long long bytes = fOutput.Commit();
	// Comes after the commit, since Release also calls fOutput.Abort.
	Release();
	return bytes;
}

}  // namespace saverhost
