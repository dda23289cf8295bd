// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_VIDEO_FILE_H
#define SAVERHOST_VIDEO_FILE_H

#include "files/VideoFormat.h"

#include <Bitmap.h>
#include <SupportDefs.h>

#include <memory>
#include <string>

namespace saverhost {

// What a finished video holds.
struct VideoWritten {
	int64 frames = 0;
	int32 width = 0;   // as stored: an odd side grows by one where the
	int32 height = 0;  // format takes only even sizes
	bigtime_t frameMicros = 0;
	int64 bytes = 0;
};

// A video file of a run, one AddFrame per Draw, each frame shown for one
// tick. Frames are converted to BT.709 limited-range 4:2:0 on the caller's
// thread and encoded on a thread of the writer's own, while the caller draws
// the next; the caller waits once a few converted frames are queued, so
// memory stays bounded. The file is written under a temporary name beside
// the path and renamed into place by Finish: a failure, a stop signal or a
// writer destroyed unfinished leaves no file behind and an old one as it was.
//
// Failures throw saverhost::Failure with status 2, naming the path.
class VideoFile {
public:
	// Checks that the installed FFmpeg libraries have the format's encoder
	// and container; opens nothing yet.
	VideoFile(std::string path, const VideoFormat& format, int quality);
	~VideoFile();

	// Once, before the first frame: the frames' size and colour space, and
	// how long each one shows.
	void Begin(int32 width, int32 height, color_space space, bigtime_t frameMicros);

	// The view's pixels after one Draw.
	void AddFrame(const BBitmap& frame);

	// Encodes what is still queued and puts the file in place, showing on a
	// terminal how far it got, under the label.
	VideoWritten Finish(const std::string& progressLabel);

private:
	VideoFile(const VideoFile&) = delete;
	VideoFile& operator=(const VideoFile&) = delete;

	struct Writer;
	std::unique_ptr<Writer> fWriter;
};

}  // namespace saverhost

#endif
