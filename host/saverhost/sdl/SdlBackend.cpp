// SPDX-License-Identifier: MIT
#include "display/DisplayBackend.h"

#include "core/Environment.h"
#include "core/Failure.h"
#include "core/Quoting.h"
#include "sdl/SdlLibrary.h"
#include "sdl/SdlTextureWindow.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace saverhost {

namespace {

// A Wayland compositor is there when its socket takes a connection.
bool WaylandThere(const std::string& name)
{
	std::string path = name;
	// A name that starts with a slash is a whole path already; any other lies in the runtime
	// directory: wayland-0 with /run/user/1000 gives /run/user/1000/wayland-0.
	if (path.empty() || path[0] != '/') {
		const std::string runtime = EnvValue("XDG_RUNTIME_DIR");
		if (runtime.empty())
			return false;
		path = runtime + "/" + path;
	}
	sockaddr_un address = {};
	// Equal is too long as well: the path needs one byte more for its closing zero, which the
	// zeroed address supplies since memcpy leaves it out.
	if (path.size() >= sizeof(address.sun_path))
		return false;
	address.sun_family = AF_UNIX;
	std::memcpy(address.sun_path, path.c_str(), path.size());
	// Non-blocking, so that a compositor too busy to accept does not hold up the start.
	const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	if (fd < 0)
		return false;
	// EAGAIN means that the socket's queue is full: someone listens there, so it counts as
	// present. errno is read only after connect has failed.
	const bool there = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
		|| errno == EAGAIN || errno == EINPROGRESS;
	close(fd);
	return there;
}

// Keeps the loading thread for as long as the caller keeps the hold; letting go of it early waits
// until SDL is loaded.
class SdlLoading : public BackendHold {
	SdlPreload fPreload;
};

// Where SDL alone shows our windows: a Wayland compositor that lets no
// program read the screen or cover it otherwise.
class SdlBackend : public DisplayBackend {
public:
	const char* Name() const override { return "Wayland"; }

	void Open() override
	{
		const std::string name = EnvValue("WAYLAND_DISPLAY");
		if (!WaylandThere(name))
			FailDisplay("cannot open display " + DoubleQuoted(name));
	}

	std::string LossLine() override
	{
		return "lost the connection to display " + DoubleQuoted(EnvValue("WAYLAND_DISPLAY")) + " (the compositor went away)";
	}

	std::vector<Monitor> Monitors() override { return {}; }
	std::string WhyNoMonitors() const override
	{
		return "this Wayland compositor offers no layer shell, and SDL cannot tell its outputs apart";
	}

	std::optional<std::string> ScreenUnreadable() override { return "Wayland lets no program read the screen"; }

	RunScreen ReadScreen(std::optional<color_space>, std::optional<ScreenArea>) override
	{
		// The text is there on every call, so the optional needs no check.
		FailDisplay(*ScreenUnreadable());
	}

	std::unique_ptr<BackendHold> PrepareWindows() override { return std::make_unique<SdlLoading>(); }

	std::unique_ptr<OwnWindow> OpenWindow(const WindowPlacement& placement) override
	{
		return OpenSdlTextureWindow(placement, "wayland");
	}
};

bool Serves(const DisplayNeeds& needs)
{
	// Only looks at the variable; whether a compositor answers is found out in Open.
	return !needs.existingWindow && EnvSet("WAYLAND_DISPLAY");
}

std::unique_ptr<DisplayBackend> Make()
{
	return std::make_unique<SdlBackend>();
}

}  // namespace

const BackendEntry kSdlBackend = {"sdl", Serves, Make};

}  // namespace saverhost
