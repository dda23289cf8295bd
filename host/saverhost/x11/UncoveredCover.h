// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_UNCOVERED_COVER_H
#define SAVERHOST_X11_UNCOVERED_COVER_H

#include "display/DisplayBackend.h"
#include "display/Monitor.h"

#include <memory>
#include <vector>

namespace saverhost {

// While it lives, a black window over the parts of the command's screen that
// no monitor shows, and only those, so that it is never in a monitor's
// picture: a run on every monitor leaves nothing of the screen uncovered.
// Null when the monitors cover the screen.
std::unique_ptr<BackendHold> MakeUncoveredCover(const std::vector<Monitor>& monitors);

// Paints the parts of the root window no monitor shows black, for runs that
// draw into the root window itself.
void BlackenUncovered(const std::vector<Monitor>& monitors);

}  // namespace saverhost

#endif
