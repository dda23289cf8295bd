// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_TICK_WAIT_H
#define SAVERHOST_TICK_WAIT_H

#include "frames/RunEnding.h"
#include "signals/StopSignals.h"

#include <algorithm>
#include <chrono>

namespace saverhost {

// Waits until the deadline in wait(until), which returns true once an event
// may be waiting, and hands the events on through pump as they come; returns
// early once the run is to end. A stop is looked at every 50 ms however long
// the tick.
template <typename Wait, typename Pump>
void WaitWithEvents(std::chrono::steady_clock::time_point deadline, const RunEnding& ending, Wait wait, Pump pump)
{
	const auto slice = std::chrono::milliseconds(50);
	for (;;) {
		if (ending.Ended() || StopRequested())
			return;
		const auto now = std::chrono::steady_clock::now();
		if (now >= deadline)
			return;
		if (wait(std::min(deadline, now + slice)))
			pump();
	}
}

// With SAVERHOST_NOTE_FIRST_FRAME set, the moment the first frame is on
// screen (the display has drawn it) goes to standard error, on the
// CLOCK_REALTIME scale, so that a benchmark can time start-up from exec.
void NoteFirstFrame(int32_t frame);

}  // namespace saverhost

#endif
