// SPDX-License-Identifier: MIT
#include "files/VideoFile.h"

#include "core/Failure.h"
#include "core/Quoting.h"
#include "frames/Progress.h"
#include "signals/StopSignals.h"
#include "files/FfmpegLibrary.h"
#include "files/VideoEncoder.h"
#include "files/VideoFormat.h"
#include "files/YuvConverter.h"

#include <host/Pixels.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace saverhost {

namespace {


// How often a wait looks at the stop signals and redraws the progress.
const auto kWaitStep = std::chrono::milliseconds(50);

std::string SizeText(int32 width, int32 height)
{
	return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

struct VideoFile::Writer {
	std::string path;
	VideoEncoder encoder;
	bool evenSize;
	int32 width = 0, height = 0;  // the view's
	color_space space = B_NO_COLOR_SPACE;
	bigtime_t frameMicros = 0;
	std::unique_ptr<YuvConverter> converter;
	bool begun = false;
	bool finished = false;
	int64 added = 0;

	// Shared with the encoder's thread, under lock.
	std::mutex lock;
	std::condition_variable changed;
	std::deque<AVFrame*> queued;	// converted, in order, for the encoder
	std::vector<AVFrame*> spare;	// to convert the next frames into
	bool closing = false;		// no more frames: end the file
	bool abandon = false;		// end now, write nothing more
	bool done = false;		// the encoder's thread has ended
	std::string failure;		// why it ended early
	std::thread thread;
	const VideoFormat& format;
	int quality;

	Writer(std::string target, const VideoFormat& chosen, int quality)
		: path(target), encoder(std::move(target), chosen, quality), evenSize(chosen.evenSize), format(chosen),
		  quality(quality)
	{
	}

	~Writer()
	{
		Stop();
		Release();
	}

	[[noreturn]] void Fail(const std::string& reason)
	{
		Stop();
		Release();
		FailBadInput(QuotedName(path) + ": " + reason);
	}

	// Ends the encoder's thread at once, if there is one.
	void Stop()
	{
		if (!thread.joinable())
			return;
		{
			std::lock_guard<std::mutex> hold(lock);
			abandon = true;
		}
		changed.notify_all();
		thread.join();
	}

	void Release()
	{
		for (AVFrame* frame : queued)
			Ffmpeg().av_frame_free(&frame);
		queued.clear();
		for (AVFrame* frame : spare)
			Ffmpeg().av_frame_free(&frame);
		spare.clear();
	}

	void Begin(int32 w, int32 h, color_space s, bigtime_t micros)
	{
		if (begun)
			Fail("the video was begun already");
		begun = true;
		width = w;
		height = h;
		space = s;
		frameMicros = micros > 0 ? micros : 1;
		// 4:2:0 H.264 takes even sizes only: one more column or row.
		const int32 frameWidth = evenSize ? (w + 1) / 2 * 2 : w;
		const int32 frameHeight = evenSize ? (h + 1) / 2 * 2 : h;
		encoder.Open(frameWidth, frameHeight, frameMicros);
		converter = std::make_unique<YuvConverter>(w, h, s, frameWidth, frameHeight);
		// Converted frames waiting for the encoder, at most: enough to keep
		// it busy while the next is drawn (four, 3 MB each at 1920x1080),
		// fewer where the memory budget is short of room.
		const int queued = PlanVideo(format, quality, frameWidth, frameHeight).queuedFrames;
		for (int i = 0; i < queued; i++) {
			AVFrame* frame = Ffmpeg().av_frame_alloc();
			if (frame == nullptr)
				Fail("out of memory");
			spare.push_back(frame);
			frame->format = AV_PIX_FMT_YUV420P;
			frame->width = frameWidth;
			frame->height = frameHeight;
			frame->color_primaries = AVCOL_PRI_BT709;
			frame->color_trc = AVCOL_TRC_BT709;
			frame->colorspace = AVCOL_SPC_BT709;
			frame->color_range = AVCOL_RANGE_MPEG;
			if (Ffmpeg().av_frame_get_buffer(frame, 0) < 0)
				Fail("out of memory");
		}
		thread = std::thread([this]() { Encode(); });
	}

	// A spare frame to convert into, once the encoder has one free; null
	// when a stop came first.
	AVFrame* TakeSpare()
	{
		std::string failed;
		{
			std::unique_lock<std::mutex> hold(lock);
			while (spare.empty() && failure.empty() && !StopRequested())
				changed.wait_for(hold, kWaitStep);
			if (StopRequested())
				return nullptr;
			failed = failure;
			if (failed.empty()) {
				AVFrame* frame = spare.back();
				spare.pop_back();
				return frame;
			}
		}
		Fail(failed);
	}

	void AddFrame(const BBitmap& frame)
	{
		if (!begun || finished)
			Fail(begun ? "the video was finished already" : "the video was not begun");
		const int32 w = kits::WidthOf(frame), h = kits::HeightOf(frame);
		if (!frame.IsValid() || w != width || h != height || frame.ColorSpace() != space)
			Fail("frame is " + SizeText(w, h) + ", not " + SizeText(width, height));
		// A stopped run writes nothing; the frame loop ends it next.
		AVFrame* into = TakeSpare();
		if (into == nullptr)
			return;
		// The encoder may still hold the frame's memory: it then gets new.
		if (Ffmpeg().av_frame_make_writable(into) < 0) {
			Spare(into);
			Fail("out of memory");
		}
		converter->Convert(frame, into);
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
				progress.Update(int32(encoder.Written()));
				changed.wait_for(hold, kWaitStep);
			}
			if (done && failure.empty())
				progress.Update(int32(encoder.Written()));
		}
		thread.join();
		if (StopRequested())
			Fail("stopped by a signal");
		if (!failure.empty())
			Fail(failure);
		VideoWritten written;
		written.frames = added;
		written.width = evenSize ? (width + 1) / 2 * 2 : width;
		written.height = evenSize ? (height + 1) / 2 * 2 : height;
		written.frameMicros = frameMicros;
		written.bytes = encoder.Commit();
		Release();
		return written;
	}

	// The encoder's thread: the frames in order, then the rest of the file.
	void Encode()
	{
		std::string reason;
		try {
			EncodeAll();
		} catch (const std::bad_alloc&) {
			reason = "out of memory";
		} catch (const std::exception& failed) {
			reason = failed.what();
		}
		std::lock_guard<std::mutex> hold(lock);
		// Failures name the path already: the text after it.
		if (reason.rfind(path + ": ", 0) == 0)
			reason = reason.substr(path.size() + 2);
		failure = reason;
		done = true;
		changed.notify_all();
	}

	bool Abandoned()
	{
		std::lock_guard<std::mutex> hold(lock);
		return abandon || StopRequested();
	}

	void EncodeAll()
	{
		for (;;) {
			AVFrame* frame = nullptr;
			{
				std::unique_lock<std::mutex> hold(lock);
				while (queued.empty() && !closing && !abandon)
					changed.wait(hold);
				if (abandon)
					return;
				if (queued.empty())
					break;
				frame = queued.front();
				queued.pop_front();
			}
			try {
				encoder.Encode(frame);
			} catch (...) {
				Spare(frame);
				throw;
			}
			Spare(frame);
			if (Abandoned())
				return;
		}
		encoder.End([this]() { return Abandoned(); });
	}

	void Spare(AVFrame* frame)
	{
		{
			std::lock_guard<std::mutex> hold(lock);
			spare.push_back(frame);
		}
		changed.notify_all();
	}
};

VideoFile::VideoFile(std::string path, const VideoFormat& format, int quality)
	: fWriter(std::make_unique<Writer>(std::move(path), format, quality))
{
}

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
