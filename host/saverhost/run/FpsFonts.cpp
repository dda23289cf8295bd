// SPDX-License-Identifier: MIT
#include "run/FpsFonts.h"

#include <cstdio>

namespace saverhost {

// Lets the frame loop poll the font check without waiting, and prints a bad result once, from
// whichever of Drawable or Finish sees it first.
FpsFonts::FpsFonts(bool wanted)
{
	if (wanted)
		fCheck.emplace();
}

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
	// Waits for the result where Drawable only polls; without a check there is nothing to report.
	if (fCheck && fCheck->Wait() == FontCheck::kBad)
		Warn();
}

void FpsFonts::Warn()
{
	if (fWarned)
		return;
	fWarned = true;
	std::fprintf(stderr, "saverhost: --fps: cannot draw the frame rate (%s); it is printed at the end\n",
		fCheck->Error().c_str());
}

}  // namespace saverhost
