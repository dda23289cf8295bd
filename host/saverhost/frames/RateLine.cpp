// SPDX-License-Identifier: MIT
#include "frames/RateLine.h"

#include "signals/StopSignals.h"

#include <atomic>
#include <cstdio>

#include <unistd.h>

namespace saverhost {

namespace {

std::atomic<bool> gExpected{false};
std::atomic<bool> gWritten{false};
std::atomic<int32> gFrames{0};
std::atomic<int64> gMicros{0};

}  // namespace

void ExpectRateLine()
{
	gExpected = true;
	SetLastWords(WriteRateLine);
}

void NoteFramesDrawn(int32 frames, double seconds)
{
	gMicros.store(int64(seconds * 1e6));
	gFrames.store(frames);
}

void WriteRateLine()
{
	if (!gExpected.load() || gWritten.exchange(true))
		return;
	const int32 frames = gFrames.load();
	const double seconds = double(gMicros.load()) / 1e6;
	const double rate = frames > 1 && seconds > 0 ? (frames - 1) / seconds : 0;
	char line[96];
	const int length = std::snprintf(line, sizeof(line), "%.1f frames per second (%d frames)\n", rate,
		static_cast<int>(frames));
	// Past stdio, which the run's own thread may hold when the signal's thread
	// ends the process; nothing else of a run is written there.
	if (length > 0 && write(STDOUT_FILENO, line, size_t(length)) < 0)
		return;
}

}  // namespace saverhost
