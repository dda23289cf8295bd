// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_TICK_WAIT_H
#define SAVERHOST_TICK_WAIT_H

#include "frames/RunEnding.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace saverhost {

// Waits until the deadline, looking at a window's events every few
// milliseconds through pump, and returns early once the run is to end.
template <typename Pump>
void WaitWithEvents(std::chrono::steady_clock::time_point deadline, const RunEnding& ending, Pump pump)
{
	const auto slice = std::chrono::milliseconds(5);
	for (;;) {
		pump();
		if (ending.Ended())
			return;
		const auto now = std::chrono::steady_clock::now();
		if (now >= deadline)
			return;
		std::this_thread::sleep_until(std::min(deadline, now + slice));
	}
}

// With SAVERHOST_NOTE_FIRST_FRAME set, the moment the first frame is on
// screen (the display has drawn it) goes to standard error, on the
// CLOCK_REALTIME scale, so that a benchmark can time start-up from exec.
void NoteFirstFrame(int32_t frame);

}  // namespace saverhost

#endif
