// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_EVERY_MONITOR_H
#define SAVERHOST_EVERY_MONITOR_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace saverhost {

// This process's own command line, as it was started.
std::vector<std::string> OwnCommandLine();

// The command line of the run on one monitor: the command's own with
// "--monitor MONITOR" (its number or its name) added among its options.
std::vector<std::string> MonitorCommandLine(std::vector<std::string> words, const std::string& monitor);

// Monitors that come and go while the runs are on (Wayland's outputs),
// named as --monitor takes them.
struct MonitorFollow {
	// Whether they changed since the last call, reading what the display
	// said without waiting (with settle, everything it said so far).
	std::function<bool(bool settle)> changed;
	std::function<std::vector<std::string>()> names;
};

// Runs the command once per monitor, as xscreensaver runs one hack per
// monitor: each a saverhost of its own on MonitorCommandLine, beside the
// others, its output this one's. When one ends (its user's input, its
// frames, a failure) the others are ended too; a stop signal noted
// meanwhile is passed on to them all. With follow, a monitor that comes
// gets a run of its own within a moment, and the run of one that went ends
// alone, the others going on. Returns once all have ended: the status of
// the first to end, which has said itself what went wrong; ends the
// command with a Failure when it could not be started or was killed.
int RunOnEveryMonitor(const std::vector<std::string>& words, const std::vector<std::string>& monitors,
	const MonitorFollow* follow = nullptr);

}  // namespace saverhost

#endif
