// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_SETTINGS_LOCK_H
#define SAVERHOST_SETTINGS_LOCK_H

#include <chrono>
#include <string>
#include <vector>

namespace saverhost {

// How long a command that changes a settings file waits for another one.
const std::chrono::seconds kSettingsLockWait(5);

// Held by a command that changes a settings file, from its read to the
// commit of the new file, so that two of them never both read the old file
// and one's change is lost. It is an advisory lock (flock) on the folder the
// file is written in (the folder of the file a link names): a lock on the
// file itself would go with the inode that the commit replaces, and the
// folder keeps its inode and needs no lock file of its own. Readers (run,
// preview) take no lock: a commit is one rename, so they read the old file
// or the new one whole.
//
// Waits at most `wait` for whoever holds it, then ends the command with a
// Failure naming the holder's process when it can be told. Where the file
// system has no such locks (some network ones), the command goes on without.
class SettingsLock {
public:
	// With makeFolder the folder is made first when it is not there (the
	// default file's, which the write would make), so that the lock is
	// always on the folder the file ends up in; folders made for it that are
	// still empty when the lock goes (the command failed) are removed.
	SettingsLock(const std::string& settingsPath, bool makeFolder,
		std::chrono::milliseconds wait = kSettingsLockWait);
	~SettingsLock();

	SettingsLock(const SettingsLock&) = delete;
	SettingsLock& operator=(const SettingsLock&) = delete;

private:
	int fFolder = -1;
	std::vector<std::string> fMade;  // outermost first
};

}  // namespace saverhost

#endif
