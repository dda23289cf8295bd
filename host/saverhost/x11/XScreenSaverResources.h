// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_XSCREENSAVER_RESOURCES_H
#define SAVERHOST_X11_XSCREENSAVER_RESOURCES_H

#include "display/DisplayBackend.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <optional>
#include <string>

namespace saverhost {

// Where Debian's xscreensaver keeps its defaults.
inline const char* const kXScreenSaverAppDefaults = "/etc/X11/app-defaults/XScreenSaver";

// xscreensaver's resources as its daemon reads them: those of the server's
// resource database (RESOURCE_MANAGER, which xrdb sets) over those of its
// app-defaults file. Either may be missing.
class XScreenSaverResources {
public:
	XScreenSaverResources(Display* display, const std::string& appDefaults = kXScreenSaverAppDefaults);
	~XScreenSaverResources();
	XScreenSaverResources(const XScreenSaverResources&) = delete;
	XScreenSaverResources& operator=(const XScreenSaverResources&) = delete;

	// The value of xscreensaver.NAME (class XScreenSaver.Name).
	std::optional<std::string> Get(const std::string& name) const;

private:
	XrmDatabase fDatabase = nullptr;
};

// xscreensaver's resources on a display (null: the app-defaults file alone),
// read once, looked up by name for as long as the function is kept.
ResourceLookup XScreenSaverResourceLookup(Display* display);

}  // namespace saverhost

#endif
