// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_FILE_SINKS_H
#define SAVERHOST_FILE_SINKS_H

#include "core/Size.h"
#include "files/VideoFormat.h"
#include "frames/FrameSink.h"

#include <memory>
#include <string>

namespace saverhost {

// What run's --out names: FILE.gif, FILE.mp4 or FILE.webm, DIR/ (one PNG
// per Draw), or none.
struct RunOutput {
	enum Kind { kGif, kFolder, kVideo, kNone } kind;
	std::string path;                    // the file, or the folder
	const VideoFormat* video = nullptr;  // kVideo: MP4 or WebM
	int quality = 0;                     // kVideo: the encoder's constant rate factor
};

// The sink for a file output of frames of a size. Checks up front that it
// can be written (a video's encoder is there, and its frames fit its memory
// budget), so that a long run does not end in an error. A folder's frames are
// staged (see StagedFolder) and put in place by Finish.
std::unique_ptr<FrameSink> MakeFileSink(const RunOutput& output, Size frame);

// The name of the PNG for one frame: frame-00000.png, ...
std::string FrameFileName(int32 frame);
// Whether a file name is one FrameFileName gives.
bool IsFrameFileName(const std::string& name);

}  // namespace saverhost

#endif
