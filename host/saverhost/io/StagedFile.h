// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_STAGED_FILE_H
#define SAVERHOST_STAGED_FILE_H

#include <cstdio>
#include <string>

namespace saverhost {

// A file written under a temporary name in the target's folder and renamed
// over the target only once it is complete, so a failed write never leaves
// a half-written file or clobbers the one already there. Destroying it
// without Commit removes the temporary file.
//
// A target that is a symbolic link is written through it: the link stays
// and the file it names is replaced. In a sticky folder anyone may write to,
// a link or a file of another user is refused (io/SharedFolders.h). A target that exists but is not a
// regular file (a folder, a device, a FIFO) is refused and left alone. The
// new file keeps the old one's permissions (else those a plain create
// gives).
//
// The temporary file is ".NAME.tmp-PID-XXXXXX" (NAME shortened so that the
// whole stays within the longest file name), so that one a killed run left
// behind can be told from anything else: the first staged file a process
// makes in a folder removes those of its kind, of this user, whose process
// is gone and that are older than a minute.
class StagedFile {
public:
	// A failure of Open or Commit is a Failure (bad input) whose message is
	// failurePrefix and the reason; "PATH: " when failurePrefix is empty.
	explicit StagedFile(std::string path, std::string failurePrefix = "");
	~StagedFile();

	// Creates the temporary file.
	FILE* Open();
	// Flushes, syncs and closes the temporary file, then renames it over
	// the target. On failure the temporary file is removed.
	void Commit();
	// Removes the temporary file and ends the command with a Failure: the
	// prefix and the reason.
	[[noreturn]] void Fail(const std::string& reason);
	// Closes and removes the temporary file.
	void Abort();

	FILE* File() const { return fFile; }
	// The temporary file's path while one is open.
	const std::string& TemporaryPath() const { return fTempPath; }

private:
	StagedFile(const StagedFile&) = delete;
	StagedFile& operator=(const StagedFile&) = delete;

	std::string fPath;
	std::string fFailurePrefix;
	std::string fTarget;  // fPath with its symbolic links followed
	std::string fTempPath;
	FILE* fFile = nullptr;
};

// The temporary name StagedFile uses for the file name, for process pid,
// with "XXXXXX" for mkstemp to fill in; at most NAME_MAX bytes.
std::string StagedName(const std::string& name, long pid);

// Removes, from folder, temporary files of StagedFile's kind (and the
// folders of StagedFolder's, with the files in them) that belong to this
// user, whose process is no longer running and that were last changed more
// than maxAgeSeconds ago. Returns how many it removed.
int RemoveStaleStagedFiles(const std::string& folder, long maxAgeSeconds = 60);

}  // namespace saverhost

#endif
