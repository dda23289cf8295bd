/*
 * Decides from window events and from SIGINT or SIGTERM whether a run is over. Key, click and
 * pointer events set fEnded depending on fKind, and Ended() joins that with the flag the signal
 * handler raises. The handlers stay in place only while a StopSignals object lives.
 */
#include "core/RunEnding.h"

#include <csignal>
#include <cstdlib>

namespace saverhost {

namespace {

volatile std::sig_atomic_t gStopRaised = 0;

void NoteStop(int)
{
	gStopRaised = 1;
}

struct sigaction gPreviousInt, gPreviousTerm;

}  // namespace

void RunEnding::Key()
{
	if (fKind != kForeignWindow)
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
	// The first position is only the baseline, so a pointer already resting there ends nothing.
	if (!fPointerKnown) {
		fPointerKnown = true;
		fPointerX = x;
		fPointerY = y;
		return;
	}
	// Measured from the baseline, not the last position, so slow drift adds up.
	if (std::abs(x - fPointerX) > kPointerSlack || std::abs(y - fPointerY) > kPointerSlack)
		fEnded = true;
}

void RunEnding::WindowClosed()
{
	fEnded = true;
}

bool RunEnding::Ended() const
{
	return fEnded || StopSignals::Raised();
}

StopSignals::StopSignals()
{
	gStopRaised = 0;
	struct sigaction action = {};
	action.sa_handler = NoteStop;
	sigemptyset(&action.sa_mask);
	sigaction(SIGINT, &action, &gPreviousInt);
	sigaction(SIGTERM, &action, &gPreviousTerm);
}

StopSignals::~StopSignals()
{
	sigaction(SIGINT, &gPreviousInt, NULL);
	sigaction(SIGTERM, &gPreviousTerm, NULL);
}

bool StopSignals::Raised()
{
	return gStopRaised != 0;
}

}  // namespace saverhost
