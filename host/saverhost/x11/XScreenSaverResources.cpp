// SPDX-License-Identifier: MIT
#include "x11/XScreenSaverResources.h"

#include "core/Environment.h"
#include "x11/DisplayConnection.h"

#include <sys/stat.h>

#include <cctype>
#include <memory>

namespace saverhost {

// Merges xscreensaver's app-defaults file and the server's resource string into one Xrm database,
// which the object owns until its destructor. Get looks names up in it and gives none when neither
// source could be loaded. XScreenSaverResourceLookup wraps such an object in a function for
// callers that need only the lookup.
XScreenSaverResources::XScreenSaverResources(Display* display, const std::string& appDefaults)
{
	XrmInitialize();
	// Only a regular file: Xlib would wait on a FIFO.
	struct stat info;
	if (!appDefaults.empty() && stat(appDefaults.c_str(), &info) == 0 && S_ISREG(info.st_mode))
		fDatabase = XrmGetFileDatabase(appDefaults.c_str());
	const char* server = display != nullptr ? XResourceManagerString(display) : nullptr;
	if (server != nullptr) {
		XrmDatabase user = XrmGetStringDatabase(server);
		// The server's values win over the file's; the file's database
		// is taken into the merged one.
		XrmMergeDatabases(user, &fDatabase);
	}
}

XScreenSaverResources::~XScreenSaverResources()
{
	if (fDatabase != nullptr)
		XrmDestroyDatabase(fDatabase);
}

std::optional<std::string> XScreenSaverResources::Get(const std::string& name) const
{
	if (fDatabase == nullptr || name.empty())
		return std::nullopt;
	std::string className = name;
	// For "imageDirectory" this asks for xscreensaver.imageDirectory with the class
	// XScreenSaver.ImageDirectory.
	className[0] = char(std::toupper(static_cast<unsigned char>(className[0])));
	char* type = nullptr;
	XrmValue value;
	if (!XrmGetResource(fDatabase, ("xscreensaver." + name).c_str(), ("XScreenSaver." + className).c_str(), &type,
			&value)
		|| value.addr == nullptr)
		return std::nullopt;
	// The size may count a closing NUL, which is dropped: "True" with size 5 gives four
	// characters.
	return std::string(value.addr, value.size > 0 && value.addr[value.size - 1] == '\0' ? value.size - 1 : value.size);
}

ResourceLookup XScreenSaverResourceLookup(Display* display)
{
	// Shared because a std::function must be copyable and the class is not: copies of the lookup
	// use one database.
	auto resources = std::make_shared<XScreenSaverResources>(display);
	return [resources](const std::string& name) { return resources->Get(name); };
}

}  // namespace saverhost
