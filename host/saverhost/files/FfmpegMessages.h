// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_FFMPEG_MESSAGES_H
#define SAVERHOST_FFMPEG_MESSAGES_H

#include <string>

namespace saverhost {

// FFmpeg's libraries log to standard error on their own; saverhost says what
// went wrong in one line of its own instead. From the first call on, their
// messages are kept, not printed, and the last error among them is told
// with the failure it explains.
void KeepFfmpegMessages();

// The last error FFmpeg logged since the last call, "" for none.
std::string TakeFfmpegError();

// FFmpeg's text for an error code, with the last error it logged when there
// is one: "Invalid argument (frame size too large)".
std::string FfmpegFailure(int code);

}  // namespace saverhost

#endif
