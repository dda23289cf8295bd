// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_VIDEO_ENCODER_H
#define SAVERHOST_VIDEO_ENCODER_H

#include "files/StagedAvio.h"
#include "files/VideoFormat.h"

#include <SupportDefs.h>

#include <atomic>
#include <functional>
#include <string>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVOutputFormat;
struct AVPacket;
struct AVStream;

namespace saverhost {

// One video file's encoder and container, on one thread: frames in, in
// order, each showing for one frame time; packets out into the staged file.
// Failures throw saverhost::Failure (status 2) naming the path.
class VideoEncoder {
public:
	// Checks that the installed FFmpeg libraries have the format's encoder
	// and container, and that the quality is one of the encoder's.
	VideoEncoder(std::string path, const VideoFormat& format, int quality);
	~VideoEncoder();

	// Starts the encoder for frames of this size (4:2:0, BT.709 limited
	// range) and the file's header; frameMicros: how long each one shows.
	void Open(int32 width, int32 height, bigtime_t frameMicros);

	// A frame of the encoder's size and format, numbered from 0 in pts.
	void Encode(AVFrame* frame);

	// The frames the encoder still holds, then the file's index; false when
	// stopped() said so between two packets first.
	bool End(const std::function<bool()>& stopped);

	// Puts the ended file in place; its size in bytes.
	long long Commit();

	// The frames in the file so far: one past the last one's number.
	int64 Written() const { return fWritten.load(); }

private:
	VideoEncoder(const VideoEncoder&) = delete;
	VideoEncoder& operator=(const VideoEncoder&) = delete;

	[[noreturn]] void Fail(const std::string& reason);
	std::string WriteFailure(int code) const;
	void OpenCodec(int32 width, int32 height, int frameNum, int frameDen);
	void OpenFile();
	bool Drain(const std::function<bool()>& stopped);
	void Release();

	std::string fPath;
	const VideoFormat& fFormat;
	int fQuality;
	const AVCodec* fCodec = nullptr;
	const AVOutputFormat* fContainer = nullptr;
	StagedAvio fOutput;
	AVCodecContext* fEncoder = nullptr;
	AVFormatContext* fMuxer = nullptr;
	AVStream* fStream = nullptr;
	AVPacket* fPacket = nullptr;
	std::atomic<int64> fWritten{0};  // read by the thread that shows the progress
};

}  // namespace saverhost

#endif
