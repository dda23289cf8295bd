// SPDX-License-Identifier: MIT
#include "sources/PictureFolder.h"

#include "core/Failure.h"
#include "core/Quoting.h"
#include "sources/PictureFile.h"
#include "sources/SystemFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <utility>

namespace saverhost {

namespace {

// Walks a folder tree depth first to collect picture paths, then draws from that list at random
// until one can be read. A single Search is passed by reference through the recursion, so its caps
// and its set of visited folders hold for the whole walk, not for each folder. The folder the user
// named is opened directly, while subfolders and links go through SystemFolders, which may refuse
// them. Listing ends before any picture is read.
struct Search {
	SystemFolders system;
	std::vector<std::string> pictures;
	std::set<std::pair<dev_t, ino_t>> folders;
	size_t entries = 0;

	bool Full() const { return entries >= kMaxFolderEntries || pictures.size() >= kMaxFolderPictures; }
};

class Folder {
public:
	// Takes ownership of fd: closedir closes it later, or it is closed here when fdopendir fails.
	// A negative fd just leaves Get() null.
	explicit Folder(int fd) : fFolder(fd >= 0 ? fdopendir(fd) : nullptr)
	{
		if (fd >= 0 && fFolder == nullptr)
			close(fd);
	}
	~Folder()
	{
		if (fFolder != nullptr)
			closedir(fFolder);
	}
	Folder(const Folder&) = delete;
	Folder& operator=(const Folder&) = delete;
	DIR* Get() const { return fFolder; }

private:
	DIR* fFolder;
};

const int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// Opens a folder without blocking, and only a folder.
int OpenFolder(int parent, const char* name)
{
	return openat(parent, name, kFolderFlags);
}

// Where a link among the folder's names leads, when it does not lead into
// the system's own file systems (nor through /proc's links to other roots).
bool LinkTarget(const Search& search, int folder, const char* name, struct stat* target)
{
	const int fd = search.system.Open(folder, name, O_PATH | O_CLOEXEC);
	if (fd < 0)
		return false;
	const bool found = fstat(fd, target) == 0;
	close(fd);
	return found;
}

void SearchFolder(int fd, const std::string& path, int depth, Search& search)
{
	Folder folder(fd);
	struct stat info;
	// Device and inode identify a folder whatever path led to it. It is recorded before its
	// entries are read, so a link back to an ancestor returns here at once.
	if (folder.Get() == nullptr || fstat(dirfd(folder.Get()), &info) != 0
		|| !search.folders.insert({info.st_dev, info.st_ino}).second)
		return;
	while (!search.Full()) {
		errno = 0;
		const dirent* entry = readdir(folder.Get());
		if (entry == nullptr)
			break;
		// Drops "." and ".." along with hidden names, before they count towards the entry cap.
		if (entry->d_name[0] == '.')
			continue;
		search.entries++;
		unsigned char type = entry->d_type;
		// Some file systems report no type, so DT_UNKNOWN is resolved the same way as a link.
		if (type == DT_LNK || type == DT_UNKNOWN) {
			// Where a link leads, without opening it.
			struct stat target;
			if (!LinkTarget(search, dirfd(folder.Get()), entry->d_name, &target))
				continue;
			type = S_ISDIR(target.st_mode) ? DT_DIR : S_ISREG(target.st_mode) ? DT_REG : DT_UNKNOWN;
		}
		const std::string child = (path.back() == '/' ? path : path + "/") + entry->d_name;
		// The top folder is depth 0, so one at depth 16 is still read but its subfolders are not.
		// A refused Open passes -1 down, which ends that call at its first test.
		if (type == DT_REG && HasPictureSuffix(entry->d_name))
			search.pictures.push_back(child);
		else if (type == DT_DIR && depth < kMaxFolderDepth)
			SearchFolder(search.system.Open(dirfd(folder.Get()), entry->d_name, kFolderFlags), child, depth + 1, search);
	}
}

}  // namespace

std::vector<std::string> ListPictures(const std::string& folder)
{
	const int fd = OpenFolder(AT_FDCWD, folder.c_str());
	if (fd < 0)
		FailBadInput(QuotedName(folder) + ": cannot open the folder: " + std::strerror(errno));
	Search search;
	std::string path = folder;
	// "pics//" becomes "pics", but "/" stays.
	while (path.size() > 1 && path.back() == '/')
		path.pop_back();
	SearchFolder(fd, path, 0, search);
	return std::move(search.pictures);
}

FolderPicture PickPicture(const std::string& folder, std::optional<Size> fitInto)
{
	std::vector<std::string> pictures = ListPictures(folder);
	if (pictures.empty())
		FailBadInput(QuotedName(folder) + ": no picture file in the folder or its subfolders (saverhost reads "
			+ PictureKinds() + ")");
	std::mt19937_64 random(std::random_device{}());
	for (size_t tries = 0; tries < kMaxPictureTries && !pictures.empty(); tries++) {
		std::uniform_int_distribution<size_t> pick(0, pictures.size() - 1);
		const size_t chosen = pick(random);
		try {
			return {ReadPicture(pictures[chosen], fitInto), pictures[chosen]};
		} catch (const Failure& failure) {
			Warn(std::string(failure.what()) + "; skipped");
		}
		// The last path takes the failed one's place, so no list entry is drawn twice and nothing
		// else shifts.
		pictures[chosen] = std::move(pictures.back());
		pictures.pop_back();
	}
	FailBadInput(QuotedName(folder) + ": none of the picture files tried could be read");
}

}  // namespace saverhost
