// SPDX-License-Identifier: MIT
#include "settings/SettingsLock.h"

#include "core/Failure.h"
#include "core/Quoting.h"
#include "io/SharedFolders.h"
#include "signals/StopSignals.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace saverhost {

namespace {

const auto kRetry = std::chrono::milliseconds(20);

// The folder the file is written in: a link at path is followed, as the
// write follows it.
std::string WriteFolder(const std::string& path)
{
	namespace fs = std::filesystem;
	std::error_code ec;
	fs::path target = fs::canonical(path, ec);
	if (ec)
		target = fs::absolute(path, ec);
	fs::path folder = target.parent_path();
	return folder.empty() ? "." : folder.string();
}

// The process that holds a whole-file lock on the folder, from the
// kernel's table of locks; 0 when it cannot be told.
long LockHolder(int fd)
{
	struct stat folder;
	if (fstat(fd, &folder) != 0)
		return 0;
	char device[64];
	std::snprintf(device, sizeof(device), "%02x:%02x:%llu", major(folder.st_dev), minor(folder.st_dev),
		static_cast<unsigned long long>(folder.st_ino));
	std::ifstream locks("/proc/locks");
	std::string line;
	while (std::getline(locks, line)) {
		// "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"
		std::istringstream fields(line);
		std::string number, kind, mode, access, id;
		long pid = 0;
		fields >> number >> kind;
		if (kind == "->")
			continue;  // a waiter
		fields >> mode >> access >> pid >> id;
		if (kind == "FLOCK" && id == device && pid != static_cast<long>(getpid()))
			return pid;
	}
	return 0;
}

}  // namespace

SettingsLock::SettingsLock(const std::string& settingsPath, bool makeFolder, std::chrono::milliseconds wait)
{
	// No folder is made, or lock taken, through another user's link.
	std::string resolved;
	if (std::optional<std::string> why = FollowLinksSafely(settingsPath, &resolved))
		FailBadInput(QuotedName(settingsPath) + ": " + *why);
	const std::string folder = WriteFolder(settingsPath);
	if (makeFolder) {
		std::vector<std::string> missing;
		std::error_code ec;
		for (std::filesystem::path at = folder; !at.empty() && at != at.root_path() && !std::filesystem::exists(at, ec);
			 at = at.parent_path())
			missing.insert(missing.begin(), at.string());
		for (const std::string& made : missing) {
			if (mkdir(made.c_str(), 0777) != 0)
				break;
			fMade.push_back(made);
		}
	}
	fFolder = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	// A named folder that is not there is refused by the read.
	if (fFolder < 0)
		return;
	const auto deadline = std::chrono::steady_clock::now() + wait;
	for (;;) {
		if (flock(fFolder, LOCK_EX | LOCK_NB) == 0)
			return;
		if (errno != EWOULDBLOCK && errno != EINTR) {
			// No such locks here.
			close(fFolder);
			fFolder = -1;
			return;
		}
		if (StopRequested() || std::chrono::steady_clock::now() >= deadline)
			break;
		std::this_thread::sleep_for(kRetry);
	}
	const long holder = LockHolder(fFolder);
	close(fFolder);
	fFolder = -1;
	for (auto made = fMade.rbegin(); made != fMade.rend(); ++made)
		rmdir(made->c_str());
	fMade.clear();
	// A stop signal ends the command by the signal; this line is not shown.
	const std::string who = holder > 0 ? "another saverhost (process " + std::to_string(holder) + ")"
		: "another saverhost";
	FailBadInput(QuotedName(settingsPath) + ": " + who + " is changing the settings in " + QuotedName(folder) + "; waited "
		+ std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count())
		+ " s, try again once it is done");
}

SettingsLock::~SettingsLock()
{
	if (fFolder >= 0)
		close(fFolder);
	for (auto made = fMade.rbegin(); made != fMade.rend(); ++made)
		rmdir(made->c_str());
}

}  // namespace saverhost
