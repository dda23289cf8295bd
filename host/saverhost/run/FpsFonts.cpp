// SPDX-License-Identifier: MIT
#include "run/FpsFonts.h"

#include "core/Quoting.h"

#include <cstdio>

namespace saverhost {

FpsFonts::FpsFonts(bool wanted)
{
	if (wanted)
		fCheck.emplace();
}

// Polls instead of waiting, so no frame is held up: while the check is pending the answer is
// false, without a warning.
bool FpsFonts::Drawable()
{
	if (!fCheck)
		return false;
	const FontCheck::State state = fCheck->Poll();
	if (state == FontCheck::kBad)
		Warn();
	return state == FontCheck::kGood;
}

void FpsFonts::Finish()
{
	if (fCheck && fCheck->Wait() == FontCheck::kBad)
		Warn();
}

// fWarned keeps this to one line, though later frames and Finish meet kBad again.
void FpsFonts::Warn()
{
	if (fWarned)
		return;
	fWarned = true;
	SayLine("--fps: cannot draw the frame rate (" + QuotedText(fCheck->Error()) + "); it is printed at the end");
}

}  // namespace saverhost
