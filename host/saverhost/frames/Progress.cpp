// SPDX-License-Identifier: MIT
#include "frames/Progress.h"

#include <cstdio>

#include <unistd.h>

namespace saverhost {

// Redraws one counter line on standard error, each update returning to the line's start; whether
// that is a terminal is decided once, at construction.
Progress::Progress(std::string what, int32 total)
	: fWhat(std::move(what)), fTotal(total), fShown(false), fActive(isatty(STDERR_FILENO) == 1)
{
}

Progress::~Progress()
{
	if (fShown) {
		std::fputs("\r\033[K", stderr);
		std::fflush(stderr);
	}
}

void Progress::Update(int32 done)
{
	if (!fActive)
		return;
	// A total of zero or less leaves only the count.
	if (fTotal > 0)
		std::fprintf(stderr, "\r%s: frame %d of %d", fWhat.c_str(), static_cast<int>(done),
			static_cast<int>(fTotal));
	else
		std::fprintf(stderr, "\r%s: frame %d", fWhat.c_str(), static_cast<int>(done));
	std::fflush(stderr);
	fShown = true;
}

}  // namespace saverhost
