// SPDX-License-Identifier: MIT
#include "io/StagedFile.h"

#include "core/Failure.h"
#include "core/Quoting.h"
#include "io/SharedFolders.h"
#include "signals/StopSignals.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace saverhost {

namespace {

// Writes a file under a hidden temporary name beside its target and renames it into place. Open
// resolves links, refuses unsuitable targets, sweeps leftovers and creates the temporary; the
// caller writes to the stream; Commit syncs and renames. Failures go through Fail, which aborts
// before reporting, and the destructor aborts too, so fTempPath is non-empty just while there is
// something to remove. The process id within the name lets a later run tell a leftover from a file
// still being written.
const char kTemporaryMark[] = ".tmp-";
const size_t kRandomLength = 6;

std::string ErrnoReason(const char* what, int error)
{
	return std::string(what) + ": " + std::strerror(error);
}

std::string FolderOf(const std::string& path)
{
	std::string::size_type slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
	std::string::size_type slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The mode for the new file: the old file's, else what a create gives.
mode_t ModeFor(const struct stat* old)
{
	if (old != nullptr)
		return old->st_mode & 07777;
	// The mask can only be read by setting one, so it is put back at once; a mask of 022 gives
	// 0644.
	mode_t mask = umask(0);
	umask(mask);
	return 0666 & ~mask;
}

bool IsAlnum(char c)
{
	return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The process id in a temporary name of ours, or 0 when it is none.
long StagedOwner(const std::string& name)
{
	// Parsed from the end, since the name in front may itself hold dashes and digits. In
	// ".a.png.tmp-412-Ab3xYz" the random part starts at 15, the digits at 11 and the mark at 6.
	if (name.size() < 1 + std::strlen(kTemporaryMark) + 1 + 1 + kRandomLength || name[0] != '.')
		return 0;
	size_t random = name.size() - kRandomLength;
	for (size_t i = random; i < name.size(); i++) {
		if (!IsAlnum(name[i]))
			return 0;
	}
	if (name[random - 1] != '-')
		return 0;
	size_t digits = random - 1;
	while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
		digits--;
	const size_t digitCount = random - 1 - digits;
	if (digitCount == 0 || digitCount > 10)
		return 0;
	const size_t markLength = std::strlen(kTemporaryMark);
	if (digits < markLength + 1 || name.compare(digits - markLength, markLength, kTemporaryMark) != 0)
		return 0;
	long pid = std::strtol(name.c_str() + digits, nullptr, 10);
	return pid > 0 ? pid : 0;
}

bool ProcessGone(long pid)
{
	// Signal 0 only tests for the process. Just ESRCH proves it gone; EPERM means it runs under
	// another user.
	return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// A folder a staged folder left: the files in it (frames and their own
// staged files), then the folder; one that holds anything else stays.
bool RemoveStagedFolder(int parent, const std::string& name)
{
	const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	if (fd < 0)
		return false;
	// On success the stream owns fd and closedir closes it; only a failure leaves it to be closed
	// here.
	DIR* dir = fdopendir(fd);
	if (dir == nullptr) {
		close(fd);
		return false;
	}
	while (struct dirent* entry = readdir(dir)) {
		struct stat st;
		if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
			unlinkat(dirfd(dir), entry->d_name, 0);
	}
	closedir(dir);
	return unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

// Each folder is swept once per process: a run writes many frames to one.
void SweepOnce(const std::string& folder)
{
	static std::mutex lock;
	static std::set<std::string> swept;
	{
		// The lock covers the set alone, so a slow sweep does not hold up threads working in other
		// folders.
		std::lock_guard<std::mutex> hold(lock);
		if (!swept.insert(folder).second)
			return;
	}
	RemoveStaleStagedFiles(folder);
}

}  // namespace

std::string StagedName(const std::string& name, long pid)
{
	std::string tail = kTemporaryMark;
	tail += std::to_string(pid);
	tail += '-';
	tail.append(kRandomLength, 'X');
	// With a NAME_MAX of 255 and process id 412 the tail takes 15 bytes, leaving 239 for the name
	// after the dot.
	const size_t room = NAME_MAX - 1 - tail.size();
	size_t keep = std::min(name.size(), room);
	// Cut between characters, not inside one.
	while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
		keep--;
	std::string staged = ".";
	staged.append(name, 0, keep);
	staged += tail;
	return staged;
}

int RemoveStaleStagedFiles(const std::string& folder, long maxAgeSeconds)
{
	DIR* dir = opendir(folder.c_str());
	if (dir == nullptr)
		return 0;
	const time_t now = std::time(nullptr);
	const uid_t me = getuid();
	int removed = 0;
	while (struct dirent* entry = readdir(dir)) {
		const std::string name = entry->d_name;
		const long pid = StagedOwner(name);
		// This process's own temporaries may still be in use.
		if (pid == 0 || pid == static_cast<long>(getpid()))
			continue;
		struct stat st;
		if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0
			|| !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) || st.st_uid != me || now - st.st_mtime <= maxAgeSeconds
			|| !ProcessGone(pid))
			continue;
		if (S_ISDIR(st.st_mode) ? RemoveStagedFolder(dirfd(dir), name) : unlinkat(dirfd(dir), name.c_str(), 0) == 0)
			removed++;
	}
	closedir(dir);
	return removed;
}

// The prefix is built from fPath, not from path, which has been moved from by then; this relies on
// fPath being declared first.
StagedFile::StagedFile(std::string path, std::string failurePrefix)
	: fPath(std::move(path)), fFailurePrefix(failurePrefix.empty() ? QuotedName(fPath) + ": " : std::move(failurePrefix))
{
}

// Callers build the reason before the call, so the clean-up cannot change the errno it was made
// from.
void StagedFile::Fail(const std::string& reason)
{
	Abort();
	FailBadInput(fFailurePrefix + reason);
}

StagedFile::~StagedFile()
{
	Abort();
}

FILE* StagedFile::Open()
{
	Abort();
	if (std::optional<std::string> why = FollowLinksSafely(fPath, &fTarget))
		Fail(*why);
	struct stat old;
	const bool exists = stat(fTarget.c_str(), &old) == 0;
	if (exists && !S_ISREG(old.st_mode))
		Fail(S_ISDIR(old.st_mode) ? "is a folder, not a file" : "not a regular file; left as it is");
	if (std::optional<std::string> why = exists ? ReplaceRefusal(fTarget, old) : std::nullopt)
		Fail(fTarget == fPath ? *why : QuotedName(fTarget) + " is " + *why);
	// A hidden name next to the target keeps the rename on one file system.
	const std::string folder = FolderOf(fTarget);
	SweepOnce(folder);
	std::string pattern = folder + "/" + StagedName(NameOf(fTarget), static_cast<long>(getpid()));
	// The X's are replaced in place, so pattern then holds the real name.
	int fd = mkostemp(pattern.data(), O_CLOEXEC);
	if (fd < 0)
		Fail(ErrnoReason("cannot create file", errno));
	// Recorded before anything else can fail, so that Fail finds the file and removes it.
	fTempPath = pattern;
	NoteTemporary(fTempPath);
	// mkstemp makes the file private; give it the target's mode.
	if (fchmod(fd, ModeFor(exists ? &old : nullptr)) != 0) {
		const int failure = errno;
		close(fd);
		Fail(ErrnoReason("cannot create file", failure));
	}
	fFile = fdopen(fd, "wb");
	if (fFile == nullptr) {
		const int failure = errno;
		// fFile is null here, so Abort would not close the descriptor.
		close(fd);
		Fail(ErrnoReason("cannot create file", failure));
	}
	return fFile;
}

// The data is synced before the rename, so that the target's name does not come to stand for
// contents not yet on disk.
void StagedFile::Commit()
{
	if (fFile == nullptr)
		Fail("file is not open");
	int failure = 0;
	errno = 0;
	// An earlier write error may survive only as the stream's flag, with errno still 0, and is
	// then reported as EIO. EINVAL from fsync, given where syncing is not supported, is let pass.
	if (std::fflush(fFile) != 0 || std::ferror(fFile))
		failure = errno != 0 ? errno : EIO;
	else if (fsync(fileno(fFile)) != 0 && errno != EINVAL)
		failure = errno;
	FILE* file = fFile;
	// Cleared before the close, which ends the stream even when it fails; Abort must not close it
	// twice.
	fFile = nullptr;
	if (std::fclose(file) != 0 && failure == 0)
		failure = errno;
	if (failure != 0)
		Fail(ErrnoReason("cannot write file", failure));
	// A run being stopped keeps the old file.
	if (StopSignal() != 0)
		Fail("stopped by a signal");
	if (std::rename(fTempPath.c_str(), fTarget.c_str()) != 0)
		Fail(ErrnoReason("cannot replace file", errno));
	ForgetTemporary(fTempPath);
	// With the path empty, the destructor's Abort has nothing to remove.
	fTempPath.clear();
	// Make the rename itself durable.
	int dir = open(FolderOf(fTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	// The new file is already in place, so a folder that cannot be opened or synced is not a
	// failure.
	if (dir >= 0) {
		fsync(dir);
		close(dir);
	}
}

// Can be called at any time and repeatedly: each part is cleared once dealt with, and after a
// Commit nothing is left to do.
void StagedFile::Abort()
{
	if (fFile != nullptr) {
		std::fclose(fFile);
		fFile = nullptr;
	}
	if (!fTempPath.empty()) {
		unlink(fTempPath.c_str());
		ForgetTemporary(fTempPath);
		fTempPath.clear();
	}
}

}  // namespace saverhost
