// SPDX-License-Identifier: MIT
#include "io/StagedFolder.h"

#include "core/Failure.h"
#include "core/Quoting.h"
#include "io/SharedFolders.h"
#include "signals/StopSignals.h"
#include "io/StagedFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace saverhost {

namespace {

// Collects a run's files in a hidden folder and moves them to the target only on commit. The
// constructor picks where that folder goes: beside a missing target, whose parents it makes, or
// inside an existing one. Commit then renames the whole folder or its files one by one. fStage and
// fMade record what still has to be cleaned up; both are emptied once the files are in place, so
// that the destructor's Remove finds nothing to undo.
std::string FolderOf(const std::string& path)
{
	const std::string::size_type slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	// For "/a" the part before the slash is empty, so the root is named outright.
	return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
	const std::string::size_type slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFolder(const std::string& path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names in a folder, "." and ".." left out.
std::vector<std::string> NamesIn(const std::string& folder)
{
	// A folder that cannot be opened gives an empty list, just like an empty one.
	std::vector<std::string> names;
	if (DIR* dir = opendir(folder.c_str())) {
		while (struct dirent* entry = readdir(dir)) {
			const std::string name = entry->d_name;
			if (name != "." && name != "..")
				names.push_back(name);
		}
		closedir(dir);
	}
	return names;
}

// Asks for the folder's entries, such as fresh renames, to reach the disk. It is best effort:
// failures are ignored.
void SyncFolder(const std::string& folder)
{
	const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd >= 0) {
		fsync(fd);
		close(fd);
	}
}

}  // namespace

// A constructor that throws gets no destructor call, so the failures from the first mkdir on call
// Remove themselves before they report.
StagedFolder::StagedFolder(std::string path) : fTarget(std::move(path))
{
	const std::string failure = QuotedName(fTarget + "/") + ": ";
	std::string resolved;
	if (std::optional<std::string> why = FollowLinksSafely(fTarget, &resolved))
		FailBadInput(failure + *why);
	struct stat st;
	if (stat(fTarget.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
		FailBadInput(failure + "not a folder");
	fInside = IsFolder(fTarget);
	const std::string where = fInside ? fTarget : FolderOf(fTarget);
	if (!fInside) {
		// The folders above it, outermost first, made now and gone again with
		// a failed run.
		std::vector<std::string> missing;
		// Walks upwards until a folder exists. For "a/b/c/d" with only "a" there, it collects
		// "a/b", then "a/b/c", the order mkdir needs.
		for (std::string folder = where; !folder.empty() && folder != "." && folder != "/" && !IsFolder(folder);
			 folder = FolderOf(folder))
			missing.insert(missing.begin(), folder);
		for (const std::string& folder : missing) {
			if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
				// Saved first, since the calls in Remove may overwrite errno.
				const int cause = errno;
				Remove();
				FailBadInput(failure + "cannot create the folder " + QuotedName(folder) + ": " + std::strerror(cause));
			}
			fMade.push_back(folder);
		}
	}
	if (access(where.c_str(), W_OK | X_OK) != 0) {
		Remove();
		FailBadInput(failure + "the folder " + QuotedName(where) + " is not writable");
	}
	RemoveStaleStagedFiles(where);
	// For a missing "out/run" the stage lies in "out" and is named after "run"; for an existing
	// one it lies in "out/run" and is named after "frames".
	std::string pattern = where + "/" + StagedName(fInside ? "frames" : NameOf(fTarget), static_cast<long>(getpid()));
	if (mkdtemp(pattern.data()) == nullptr) {
		const int cause = errno;
		Remove();
		FailBadInput(failure + "cannot create a folder in " + QuotedName(where) + ": " + std::strerror(cause));
	}
	// mkdtemp has written the name it chose into pattern, so this is the real path.
	fStage = pattern;
	NoteTemporary(fStage);
	// mkdtemp makes it private; the folder it becomes gets a plain one.
	const mode_t mask = umask(0);
	umask(mask);
	// With a mask of 022 this gives 0755, as a plain mkdir would.
	if (!fInside)
		chmod(fStage.c_str(), 0777 & ~mask);
}

StagedFolder::~StagedFolder()
{
	Remove();
}

void StagedFolder::Remove()
{
	if (!fStage.empty()) {
		// unlink takes no folders, so the stage has to stay flat for the rmdir below to work.
		for (const std::string& name : NamesIn(fStage))
			unlink((fStage + "/" + name).c_str());
		rmdir(fStage.c_str());
		ForgetTemporary(fStage);
		fStage.clear();
	}
	// Innermost first, because rmdir only takes empty folders; one that has gained other files
	// stays.
	for (auto folder = fMade.rbegin(); folder != fMade.rend(); ++folder)
		rmdir(folder->c_str());
	fMade.clear();
}

void StagedFolder::Commit(const std::function<bool(const std::string&)>& replaced)
{
	if (fStage.empty())
		FailBadInput(QuotedName(fTarget + "/") + ": nothing to commit");
	// A run being stopped keeps the old folder.
	if (StopSignal() != 0)
		FailBadInput(QuotedName(fTarget + "/") + ": stopped by a signal");
	// Once begun, the renames are let finish whatever comes.
	StopHold hold;
	SyncFolder(fStage);
	if (!fInside) {
		if (rename(fStage.c_str(), fTarget.c_str()) == 0) {
			ForgetTemporary(fStage);
			fStage.clear();
			fMade.clear();
			SyncFolder(FolderOf(fTarget));
			return;
		}
		// Someone made the folder meanwhile: the files go into it, unless
		// another user made it in a folder anyone may write to.
		if (errno != EEXIST && errno != ENOTEMPTY)
			FailBadInput(QuotedName(fTarget + "/") + ": cannot put the folder in place: " + std::strerror(errno));
		struct stat made;
		if (lstat(fTarget.c_str(), &made) == 0) {
			if (std::optional<std::string> why = ReplaceRefusal(fTarget, made))
				FailBadInput(QuotedName(fTarget + "/") + ": " + *why);
		}
	}
	// Listed before anything moves: the checks, the renames and the clean-up below all work from
	// this one list.
	const std::vector<std::string> written = NamesIn(fStage);
	// All or nothing: another user's file among the old ones stops the
	// commit before anything moves.
	for (const std::string& name : written) {
		struct stat old;
		const std::string path = fTarget + "/" + name;
		if (lstat(path.c_str(), &old) != 0)
			continue;
		if (std::optional<std::string> why = ReplaceRefusal(path, old))
			FailBadInput(QuotedName(path) + ": " + *why);
	}
	for (const std::string& name : written) {
		if (rename((fStage + "/" + name).c_str(), (fTarget + "/" + name).c_str()) != 0)
			FailBadInput(QuotedName(fTarget + "/" + name) + ": cannot put it in place: " + std::strerror(errno));
	}
	// Old files go only after the new ones are in place, and a name just written is kept even if
	// `replaced` holds for it.
	const std::set<std::string> kept(written.begin(), written.end());
	for (const std::string& name : NamesIn(fTarget)) {
		if (replaced(name) && kept.count(name) == 0)
			unlink((fTarget + "/" + name).c_str());
	}
	rmdir(fStage.c_str());
	ForgetTemporary(fStage);
	fStage.clear();
	fMade.clear();
	SyncFolder(fTarget);
}

}  // namespace saverhost
