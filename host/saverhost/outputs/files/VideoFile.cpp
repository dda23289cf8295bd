/*
 * Turns a run of equally sized bitmaps into one video file, encoding on a second thread while the
 * caller draws. Begin opens the encoder, the muxer and the output, then starts the thread;
 * AddFrame converts a bitmap into a spare frame and queues it; the thread encodes it, hands the
 * frame back and writes the packets. Finish lets the queue run dry, joins the thread and commits
 * the file. The calls must come in that order, with one Begin and one Finish. One mutex guards the
 * frame lists and flags, and an error on the thread is raised by the caller's next AddFrame or
 * Finish.
 */
#include "outputs/files/VideoFile.h"

#include "core/Failure.h"
#include "core/Progress.h"
#include "core/StopSignals.h"
#include "outputs/files/FfmpegMessages.h"
#include "outputs/files/StagedAvio.h"
#include "outputs/files/YuvConverter.h"

#include <host/Pixels.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
}

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace saverhost {

namespace {

// Converted frames waiting for the encoder, at most: enough to keep it busy
// while the next frame is drawn, few enough to keep memory small (3 MB each
// at 1920x1080). The encoder keeps its own look-ahead besides.
const int kQueuedFrames = 4;

// How often a wait looks at the stop signals and redraws the progress.
const auto kWaitStep = std::chrono::milliseconds(50);

// Owns an FFmpeg option list for a scope. av_dict_set copies the strings, so the vector may be a
// temporary; avcodec_open2 and avformat_write_header swap the list for the options they did not
// use, and the destructor frees what is left.
struct Dictionary {
	AVDictionary* entries = nullptr;
	explicit Dictionary(const std::vector<std::pair<std::string, std::string>>& options)
	{
		for (const auto& [name, value] : options)
			av_dict_set(&entries, name.c_str(), value.c_str(), 0);
	}
	~Dictionary() { av_dict_free(&entries); }
	Dictionary(const Dictionary&) = delete;
	Dictionary& operator=(const Dictionary&) = delete;
};

}  // namespace

// A frame is in queued, in spare or in the hands of one thread, so its pixels are touched without
// the lock. Once the thread runs, encoder, muxer and packet are its own until it is joined.
struct VideoFile::Writer {
	std::string path;
	// Kept by reference: the caller's format must outlive the writer.
	const VideoFormat& format;
	int quality;
	const AVCodec* codec = nullptr;
	const AVOutputFormat* container = nullptr;

	int32 width = 0, height = 0;  // the view's
	color_space space = B_NO_COLOR_SPACE;
	AVRational frameTime = {1, 100};
	std::unique_ptr<YuvConverter> converter;
	StagedAvio output;
	AVFormatContext* muxer = nullptr;
	AVCodecContext* encoder = nullptr;
	AVStream* stream = nullptr;
	AVPacket* packet = nullptr;
	bool begun = false;
	bool finished = false;
	int64 added = 0;

	// Shared with the encoder's thread, under lock.
	std::mutex lock;
	std::condition_variable changed;
	std::deque<AVFrame*> queued;	// converted, in order, for the encoder
	std::vector<AVFrame*> spare;	// for the next frames to convert into
	bool closing = false;		// no more frames: flush and end the file
	bool abandon = false;		// end now, write nothing more
	bool done = false;		// the encoder's thread has ended
	std::string failure;		// why the encoder's thread ended early
	int64 encoded = 0;		// frames the muxer has
	std::thread thread;

	Writer(std::string target, const VideoFormat& f, int q) : path(target), format(f), quality(q), output(target)
	{
		KeepFfmpegMessages();
		codec = avcodec_find_encoder_by_name(format.encoder);
		if (codec == nullptr)
			FailBadInput(path + ": the installed FFmpeg libraries have no " + format.codec + " encoder ("
				+ format.encoder + "), which " + format.name + " files need");
		container = av_guess_format(format.muxer, nullptr, nullptr);
		if (container == nullptr)
			FailBadInput(path + ": the installed FFmpeg libraries cannot write " + format.name + " files");
		if (quality < format.bestQuality || quality > format.worstQuality)
			FailBadInput(path + ": quality " + std::to_string(quality) + " is not from "
				+ std::to_string(format.bestQuality) + " to " + std::to_string(format.worstQuality));
	}

	~Writer()
	{
		Stop();
		Release();
	}

	// Must not be called with lock held: Stop takes the same mutex, which is not recursive, and
	// joins a thread that needs it too.
	[[noreturn]] void Fail(const std::string& reason)
	{
		Stop();
		Release();
		FailBadInput(path + ": " + reason);
	}

	// Ends the encoder's thread at once, if there is one.
	void Stop()
	{
		if (thread.joinable()) {
			{
				std::lock_guard<std::mutex> hold(lock);
				abandon = true;
			}
			changed.notify_all();
			thread.join();
		}
	}

	// The thread must have ended, as this frees what it uses. It may run twice, from Fail and then
	// the destructor: the FFmpeg free calls accept null and reset the pointer, and the lists are
	// emptied.
	void Release()
	{
		for (AVFrame* frame : queued)
			av_frame_free(&frame);
		queued.clear();
		for (AVFrame* frame : spare)
			av_frame_free(&frame);
		spare.clear();
		av_packet_free(&packet);
		avcodec_free_context(&encoder);
		if (muxer != nullptr) {
			// The I/O context is output's; the muxer only borrows it.
			muxer->pb = nullptr;
			avformat_free_context(muxer);
			muxer = nullptr;
		}
		output.Abort();
		converter.reset();
	}

	void Begin(int32 w, int32 h, color_space s, bigtime_t frameMicros)
	{
		if (begun)
			Fail("the video was begun already");
		begun = true;
		width = w;
		height = h;
		space = s;
		if (w <= 0 || h <= 0)
			Fail("cannot store frames of " + std::to_string(w) + "x" + std::to_string(h));
		// A chroma sample covers two by two pixels, so odd sizes are rounded up: 1365 becomes
		// 1366, while 1366 stays. YuvConverter fills the padding.
		const int32 frameWidth = format.evenSize ? (w + 1) / 2 * 2 : w;
		const int32 frameHeight = format.evenSize ? (h + 1) / 2 * 2 : h;
		// One tick lasts one frame: 40000 microseconds reduce to 1/25 of a second, and zero or
		// less counts as one microsecond.
		av_reduce(&frameTime.num, &frameTime.den, frameMicros > 0 ? frameMicros : 1, 1000000, 1 << 30);
		converter = std::make_unique<YuvConverter>(w, h, s, frameWidth, frameHeight);

		encoder = avcodec_alloc_context3(codec);
		packet = av_packet_alloc();
		if (encoder == nullptr || packet == nullptr)
			Fail("out of memory");
		encoder->width = frameWidth;
		encoder->height = frameHeight;
		encoder->pix_fmt = AV_PIX_FMT_YUV420P;
		encoder->time_base = frameTime;
		encoder->framerate = av_inv_q(frameTime);
		// Must match what YuvConverter produces, BT.709 in limited range, or players show wrong
		// colours.
		encoder->color_primaries = AVCOL_PRI_BT709;
		encoder->color_trc = AVCOL_TRC_BT709;
		encoder->colorspace = AVCOL_SPC_BT709;
		encoder->color_range = AVCOL_RANGE_MPEG;
		// Has to be set before avcodec_open2, which then puts the codec's headers in extradata for
		// the muxer to store.
		if (container->flags & AVFMT_GLOBALHEADER)
			encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
		Dictionary options(EncoderOptions(format, quality));
		TakeFfmpegError();
		int code = avcodec_open2(encoder, codec, &options.entries);
		if (code < 0)
			Fail(std::string("cannot start the ") + format.codec + " encoder at " + std::to_string(frameWidth)
				+ "x" + std::to_string(frameHeight) + ": " + FfmpegFailure(code));

		if (avformat_alloc_output_context2(&muxer, container, nullptr, nullptr) < 0 || muxer == nullptr)
			Fail("out of memory");
		stream = avformat_new_stream(muxer, nullptr);
		if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, encoder) < 0)
			Fail("out of memory");
		stream->time_base = frameTime;
		stream->avg_frame_rate = encoder->framerate;

		output.Open();
		muxer->pb = output.Context();
		av_freep(&muxer->url);
		muxer->url = av_strdup(output.Url().c_str());
		Dictionary muxerOptions(MuxerOptions(format));
		code = avformat_write_header(muxer, &muxerOptions.entries);
		if (code < 0)
			Fail(WriteFailure(code));

		for (int i = 0; i < kQueuedFrames; i++) {
			AVFrame* frame = av_frame_alloc();
			if (frame != nullptr)
				spare.push_back(frame);
			if (frame == nullptr || !Shape(frame))
				Fail("out of memory");
		}
		// Started last, as the thread uses everything set up above.
		thread = std::thread([this]() { Encode(); });
	}

	bool Shape(AVFrame* frame) const
	{
		frame->format = encoder->pix_fmt;
		frame->width = encoder->width;
		frame->height = encoder->height;
		frame->color_primaries = encoder->color_primaries;
		frame->color_trc = encoder->color_trc;
		frame->colorspace = encoder->colorspace;
		frame->color_range = encoder->color_range;
		return av_frame_get_buffer(frame, 0) >= 0;
	}

	// What a failed write tells: the file's error before FFmpeg's.
	std::string WriteFailure(int code) const
	{
		const std::string file = output.WriteFailure();
		return file.empty() ? "cannot write " + std::string(format.name) + ": " + FfmpegFailure(code) : file;
	}

	// Waits while all kQueuedFrames frames are queued or being encoded, which holds drawing back
	// to the encoder's pace and bounds the memory.
	void AddFrame(const BBitmap& frame)
	{
		if (!begun || finished)
			Fail(begun ? "the video was finished already" : "the video was not begun");
		if (!frame.IsValid())
			Fail("frame has no pixels");
		const int32 w = kits::WidthOf(frame), h = kits::HeightOf(frame);
		if (w != width || h != height || frame.ColorSpace() != space)
			Fail("frame is " + std::to_string(w) + "x" + std::to_string(h) + ", not " + std::to_string(width)
				+ "x" + std::to_string(height));
		AVFrame* into = nullptr;
		std::string failed;
		{
			std::unique_lock<std::mutex> hold(lock);
			while (spare.empty() && failure.empty() && !StopRequested())
				changed.wait_for(hold, kWaitStep);
			// A stopped run writes nothing; the frame loop ends it next.
			if (StopRequested())
				return;
			// Copied out so that Fail runs after the lock is let go.
			failed = failure;
			if (failed.empty()) {
				into = spare.back();
				spare.pop_back();
			}
		}
		if (!failed.empty())
			Fail(failed);
		// The encoder may still hold the frame's memory: it then gets new.
		if (av_frame_make_writable(into) < 0) {
			{
				// Back on a list, or Release would not find it to free.
				std::lock_guard<std::mutex> hold(lock);
				spare.push_back(into);
			}
			Fail("out of memory");
		}
		converter->Convert(frame, into);
		// Counted in ticks of frameTime: the third frame has pts 2, shown at 80 ms when a tick is
		// 1/25 s.
		into->pts = added++;
		{
			std::lock_guard<std::mutex> hold(lock);
			queued.push_back(into);
		}
		changed.notify_all();
	}

	VideoWritten Finish(const std::string& progressLabel)
	{
		if (!begun || finished)
			Fail(begun ? "the video was finished already" : "the video was not begun");
		finished = true;
		if (added == 0)
			Fail("no frames to write");
		{
			Progress progress(progressLabel + ": encoding " + path, int32(added));
			std::unique_lock<std::mutex> hold(lock);
			closing = true;
			changed.notify_all();
			while (!done && !StopRequested()) {
				progress.Update(int32(encoded));
				changed.wait_for(hold, kWaitStep);
			}
		}
		// Returns after a stop signal too: closing keeps the thread from waiting for more frames,
		// and Drain looks at the signal. With the thread gone, failure can be read without the
		// lock.
		thread.join();
		if (StopRequested())
			Fail("stopped by a signal");
		if (!failure.empty())
			Fail(failure);
		VideoWritten written;
		written.frames = added;
		written.width = encoder->width;
		written.height = encoder->height;
		written.frameMicros = av_rescale(1000000, frameTime.num, frameTime.den);
		avformat_free_context(muxer);
		muxer = nullptr;
		written.bytes = output.Commit();
		Release();
		return written;
	}

	// The encoder's thread: frames in order into the encoder, its packets
	// into the file; at the end, the encoder's rest and the file's index.
	void Encode()
	{
		std::string reason;
		// An exception leaving a thread's function would end the process, so it becomes text for
		// AddFrame or Finish to raise. An abandoned or stopped run leaves the text empty.
		try {
			EncodeAll();
		} catch (const std::bad_alloc&) {
			reason = "out of memory";
		} catch (const std::exception& failed) {
			reason = failed.what();
		}
		std::lock_guard<std::mutex> hold(lock);
		failure = reason;
		done = true;
		changed.notify_all();
	}

	// False when the writer was abandoned or a stop signal came first.
	bool EncodeAll()
	{
		for (;;) {
			AVFrame* frame = nullptr;
			{
				std::unique_lock<std::mutex> hold(lock);
				while (queued.empty() && !closing && !abandon)
					changed.wait(hold);
				if (abandon)
					return false;
				// closing ends the loop only once the queue is empty, so frames added before
				// Finish are still encoded; abandon, tested first, drops them.
				if (queued.empty())
					break;
				frame = queued.front();
				queued.pop_front();
			}
			// Called without the lock, so that AddFrame can queue meanwhile. The encoder takes its
			// own reference to the pixels, so the frame goes back to spare at once, after an error
			// too.
			const int code = avcodec_send_frame(encoder, frame);
			{
				std::lock_guard<std::mutex> hold(lock);
				spare.push_back(frame);
			}
			changed.notify_all();
			if (code < 0)
				throw Failure(kExitBadInput, std::string("cannot encode ") + format.codec + ": "
					+ FfmpegFailure(code));
			if (!Drain())
				return false;
		}
		// The frames the encoder still holds (its look-ahead), then the index.
		const int code = avcodec_send_frame(encoder, nullptr);
		if (code < 0)
			throw Failure(kExitBadInput, std::string("cannot encode ") + format.codec + ": " + FfmpegFailure(code));
		if (!Drain())
			return false;
		const int written = av_write_trailer(muxer);
		if (written < 0)
			throw Failure(kExitBadInput, WriteFailure(written));
		return true;
	}

	// Every packet the encoder has ready, into the file.
	bool Drain()
	{
		for (;;) {
			{
				// Looked at before each packet, so that Stop need not wait for the whole
				// look-ahead to be written.
				std::lock_guard<std::mutex> hold(lock);
				if (abandon)
					return false;
			}
			if (StopRequested())
				return false;
			int code = avcodec_receive_packet(encoder, packet);
			// EAGAIN means the encoder wants another frame, EOF that the flush is complete; both
			// are normal ends.
			if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
				return true;
			if (code < 0)
				throw Failure(kExitBadInput, std::string("cannot encode ") + format.codec + ": "
					+ FfmpegFailure(code));
			// Each frame shows for one tick, the last one too.
			packet->duration = 1;
			const int64 frameEnd = packet->pts + 1;
			// The muxer may have changed the stream's time base when it wrote the header: at
			// 1/1000, pts 3 in ticks of 1/25 s becomes 120.
			av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
			packet->stream_index = stream->index;
			code = av_write_frame(muxer, packet);
			av_packet_unref(packet);
			if (code < 0)
				throw Failure(kExitBadInput, WriteFailure(code));
			std::lock_guard<std::mutex> hold(lock);
			// Packets come in decoding order, so pts may go back: 0, 3, 1, 2 makes encoded 1, 4,
			// 4, 4, and the progress does not drop.
			if (frameEnd > encoded)
				encoded = frameEnd;
		}
	}
};

VideoFile::VideoFile(std::string path, const VideoFormat& format, int quality)
	: fWriter(std::make_unique<Writer>(std::move(path), format, quality))
{
}

// Defined here because unique_ptr can delete Writer only where the type is complete.
VideoFile::~VideoFile() = default;

void VideoFile::Begin(int32 width, int32 height, color_space space, bigtime_t frameMicros)
{
	fWriter->Begin(width, height, space, frameMicros);
}

void VideoFile::AddFrame(const BBitmap& frame)
{
	fWriter->AddFrame(frame);
}

VideoWritten VideoFile::Finish(const std::string& progressLabel)
{
	return fWriter->Finish(progressLabel);
}

}  // namespace saverhost
