// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_FAILURE_H
#define SAVERHOST_FAILURE_H

#include <stdexcept>
#include <string>

namespace saverhost {

// Exit statuses of saverhost.
enum ExitStatus {
	kExitSuccess = 0,
	kExitAddonFailed = 1,  // the add-on could not be loaded, or refused or failed; memory ran out
	kExitBadInput = 2,     // bad usage, or an unreadable or malformed input
};

// Ends a command: main prints "saverhost: " and the message as one line and
// exits with the status.
class Failure : public std::runtime_error {
public:
	Failure(int status, const std::string& message) : std::runtime_error(message), fStatus(status) {}
	int Status() const { return fStatus; }

private:
	int fStatus;
};

[[noreturn]] inline void FailBadInput(const std::string& message)
{
	throw Failure(kExitBadInput, message);
}

[[noreturn]] inline void FailAddon(const std::string& message)
{
	throw Failure(kExitAddonFailed, message);
}

// Memory ran out, whichever part asked for it: one status for it, the one a
// start that failed for want of memory has.
[[noreturn]] inline void FailOutOfMemory(const std::string& message)
{
	throw Failure(kExitAddonFailed, message);
}

// Ends a command with a status whose reason was said already (by a run on
// one of the monitors, in a process of its own): main says nothing more.
[[noreturn]] inline void FailSaid(int status)
{
	throw Failure(status, "");
}

}  // namespace saverhost

#endif
