// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_RATE_LINE_H
#define SAVERHOST_RATE_LINE_H

// --fps's closing line on standard output, "97.9 frames per second (240
// frames)", written once however the run ends: after its last frame, by a
// stop signal on the way out, or from the signal's own thread when the run
// cannot end in time (stop signals' last words, core/StopSignals.h).

#include <SupportDefs.h>

namespace saverhost {

// The run is to end with the line.
void ExpectRateLine();

// The frames a run has drawn so far, and the seconds from the first to the
// start of the last.
void NoteFramesDrawn(int32 frames, double seconds);

// Writes the line, the first time it is called once the run expects it.
void WriteRateLine();

}  // namespace saverhost

#endif
