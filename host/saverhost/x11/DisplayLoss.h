#ifndef SAVERHOST_X11_DISPLAY_LOSS_H
#define SAVERHOST_X11_DISPLAY_LOSS_H

#include <string>

namespace saverhost {

// Ends a command whose display went away (status 2, one line).
[[noreturn]] void FailDisplayLost();

// The line that says the display went away, for a command that ended some
// other way once it had; it is said only once.
std::string DisplayLossLine();

}  // namespace saverhost

#endif
