// SPDX-License-Identifier: MIT
#include "display/TickWait.h"

#include "core/Environment.h"

#include <cstdio>
#include <ctime>

namespace saverhost {

// Prints the wall-clock time for frame 0 alone, as one nanosecond count: 2 s and 5 ns become
// 2000000005.
void NoteFirstFrame(int32_t frame)
{
	if (frame != 0 || !EnvSet("SAVERHOST_NOTE_FIRST_FRAME"))
		return;
	timespec now;
	clock_gettime(CLOCK_REALTIME, &now);
	std::fprintf(stderr, "saverhost: note: first frame on screen at %lld ns\n",
		static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
}

}  // namespace saverhost
