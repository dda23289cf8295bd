// SPDX-License-Identifier: MIT
#include "x11/ConnectionWait.h"

#include "signals/StopSignals.h"

#include <poll.h>
#include <time.h>

#include <thread>

namespace saverhost {

namespace {

// Takes what quiet takes from the head of our queue, reading nothing; true
// when an event is left for the pump.
bool EventLeft(Display* ours, const std::function<bool(const XEvent&)>& quiet)
{
	while (XEventsQueued(ours, QueuedAlready) > 0) {
		XEvent event;
		XPeekEvent(ours, &event);
		if (!quiet(event))
			return true;
		XNextEvent(ours, &event);
	}
	return false;
}

}  // namespace

bool WaitForConnections(Display* ours, const std::function<bool(const XEvent&)>& quiet, Display* other,
	std::chrono::steady_clock::time_point until)
{
	using Clock = std::chrono::steady_clock;
	for (;;) {
		if (DisplayLost() || StopRequested())
			return true;
		if ((other != nullptr && XEventsQueued(other, QueuedAlready) > 0)
			|| (ours != nullptr && EventLeft(ours, quiet)))
			return true;
		// To the nanosecond: a wait rounded to whole milliseconds ends late,
		// and a late tick puts every later frame off.
		const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now());
		if (left.count() <= 0)
			return false;
		const timespec timeout = {static_cast<time_t>(left.count() / 1000000000),
			static_cast<long>(left.count() % 1000000000)};
		pollfd connections[2];
		int count = 0;
		if (ours != nullptr)
			connections[count++] = {ConnectionNumber(ours), POLLIN, 0};
		if (other != nullptr)
			connections[count++] = {ConnectionNumber(other), POLLIN, 0};
		if (count == 0) {
			std::this_thread::sleep_until(until);
			return false;
		}
		if (ppoll(connections, count, &timeout, nullptr) <= 0)
			continue;
		for (int i = 0; i < count; i++) {
			const bool isOurs = ours != nullptr && connections[i].fd == ConnectionNumber(ours);
			if (connections[i].revents == 0)
				continue;
			// The other's to read; a broken one for the pump to meet.
			if (!isOurs || (connections[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
				return true;
			XEventsQueued(ours, QueuedAfterReading);
		}
	}
}

}  // namespace saverhost
