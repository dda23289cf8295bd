// SPDX-License-Identifier: MIT
#include "frames/RunEnding.h"

#include "signals/StopSignals.h"

#include <cstdlib>

namespace saverhost {

// Turns input events into one flag, filtered by the kind of window; nothing clears it, so Ended
// stays true once set.
void RunEnding::Key()
{
	if (fKind != kForeignWindow)
		fEnded = true;
}

void RunEnding::KeyReleased()
{
	if (fKind == kScreenSaver)
		fEnded = true;
}

void RunEnding::Click()
{
	if (fKind == kScreenSaver)
		fEnded = true;
}

void RunEnding::PointerAt(int x, int y)
{
	if (fKind != kScreenSaver)
		return;
	if (!fPointerKnown) {
		fPointerKnown = true;
		fPointerX = x;
		fPointerY = y;
		return;
	}
	// Measured from the first position, not the last, so slow drift adds up; exactly 8 pixels is
	// tolerated.
	if (std::abs(x - fPointerX) > kPointerSlack || std::abs(y - fPointerY) > kPointerSlack)
		fEnded = true;
}

void RunEnding::WindowClosed()
{
	fEnded = true;
}

bool RunEnding::Ended() const
{
	return fEnded || StopRequested();
}

}  // namespace saverhost
