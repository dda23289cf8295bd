// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_RESOURCE_LOOKUP_H
#define SAVERHOST_X11_RESOURCE_LOOKUP_H

#include <functional>
#include <optional>
#include <string>

namespace saverhost {

// xscreensaver's resources on the command's display, without Xlib: the
// server's resource database over xscreensaver's app-defaults file (see
// XScreenSaverResources in x11/XResources.h; the file alone without a
// display), read once, looked up by name for as long as the function is
// kept.
std::function<std::optional<std::string>(const std::string& name)> XScreenSaverResourceLookup();

}  // namespace saverhost

#endif
