// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_FAILURE_H
#define SAVERHOST_FAILURE_H

#include <stdexcept>
#include <string>

namespace saverhost {

// Exit statuses of saverhost.
enum ExitStatus {
	kExitSuccess = 0,
	kExitAddonFailed = 1,  // the add-on, or the system
	kExitBadInput = 2,     // bad input, or the display
};

// What made a command fail. The status each gives is the one table of
// saverhost(1)'s EXIT STATUS and the architecture tour.
enum class FailureKind {
	kBadInput,  // the user's: a command line, a settings file, a picture, an output that cannot be written
	kAddon,     // the add-on: it cannot be loaded, has no factory, refused to start, failed or threw
	kDisplay,   // the display: it cannot be opened (by Xlib, SDL or Wayland), went away, cannot show the run
	kSystem,    // the system: memory ran out, a process or the fonts the command needs are not there
};

constexpr int StatusOf(FailureKind kind)
{
	switch (kind) {
		case FailureKind::kBadInput:
		case FailureKind::kDisplay:
			return kExitBadInput;
		case FailureKind::kAddon:
		case FailureKind::kSystem:
			return kExitAddonFailed;
	}
	return kExitAddonFailed;
}

// Ends a command: main prints "saverhost: " and the message as one line and
// exits with the status of its kind.
class Failure : public std::runtime_error {
public:
	Failure(FailureKind kind, const std::string& message)
		: std::runtime_error(message), fKind(kind), fStatus(StatusOf(kind))
	{
	}
	// A status whose reason was said already, by another process.
	Failure(int status, const std::string& message)
		: std::runtime_error(message), fKind(FailureKind::kSystem), fStatus(status)
	{
	}
	FailureKind Kind() const { return fKind; }
	int Status() const { return fStatus; }

private:
	FailureKind fKind;
	int fStatus;
};

[[noreturn]] inline void FailBadInput(const std::string& message)
{
	throw Failure(FailureKind::kBadInput, message);
}

[[noreturn]] inline void FailAddon(const std::string& message)
{
	throw Failure(FailureKind::kAddon, message);
}

[[noreturn]] inline void FailDisplay(const std::string& message)
{
	throw Failure(FailureKind::kDisplay, message);
}

[[noreturn]] inline void FailSystem(const std::string& message)
{
	throw Failure(FailureKind::kSystem, message);
}

// Memory ran out, whichever part asked for it.
[[noreturn]] inline void FailOutOfMemory(const std::string& message)
{
	FailSystem(message);
}

// Ends a command with a status whose reason was said already (by a run on
// one of the monitors, in a process of its own): main says nothing more.
[[noreturn]] inline void FailSaid(int status)
{
	throw Failure(status, "");
}

}  // namespace saverhost

#endif
