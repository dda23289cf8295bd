// SPDX-License-Identifier: MIT
#include "files/FfmpegMessages.h"

#include "core/Quoting.h"
#include "files/FfmpegLibrary.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace saverhost {

namespace {

// Catches what FFmpeg logs through a callback and keeps the newest error line in one string, which
// a lock guards. When a failure is told, FfmpegFailure joins that line to the text of the error
// code. Taking the line also clears it, so an error is not told again with a later failure.
std::mutex gLock;
std::string gLastError;

// Called from any of the encoders' threads.
void Keep(void*, int level, const char* format, va_list args)
{
	// FFmpeg's level numbers rise as messages get less serious, so warnings and chatter stop here.
	if (level > AV_LOG_ERROR)
		return;
	char line[512];
	std::vsnprintf(line, sizeof(line), format, args);
	std::string text = line;
	while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
		text.pop_back();
	if (text.empty())
		return;
	std::lock_guard<std::mutex> hold(gLock);
	gLastError = text;
}

}  // namespace

void KeepFfmpegMessages()
{
	static std::once_flag once;
	std::call_once(once, []() { Ffmpeg().av_log_set_callback(Keep); });
}

std::string TakeFfmpegError()
{
	std::lock_guard<std::mutex> hold(gLock);
	std::string text;
	text.swap(gLastError);
	return text;
}

std::string FfmpegFailure(int code)
{
	char text[AV_ERROR_MAX_STRING_SIZE] = {};
	Ffmpeg().av_strerror(code, text, sizeof(text));
	std::string failure = QuotedText(text);
	const std::string logged = TakeFfmpegError();
	if (!logged.empty() && logged != failure)
		failure += " (" + QuotedText(logged) + ")";
	return failure;
}

}  // namespace saverhost
