#ifndef SAVERHOST_STAGED_FILE_H
#define SAVERHOST_STAGED_FILE_H

#include <cstdio>
#include <string>

namespace saverhost {

// A file written under a temporary name in the target's folder and renamed
// over the target only once it is complete, so a failed write never leaves
// a half-written file or clobbers the one already there. Destroying it
// without Commit removes the temporary file.
class StagedFile {
public:
	explicit StagedFile(std::string path);
	~StagedFile();

	// Creates the temporary file; null with a reason on failure.
	FILE* Open(std::string* error);
	// Flushes, syncs and closes the temporary file, then renames it over
	// the target. On failure the temporary file is removed.
	bool Commit(std::string* error);
	// Closes and removes the temporary file.
	void Abort();

	FILE* File() const { return fFile; }

private:
	StagedFile(const StagedFile&) = delete;
	StagedFile& operator=(const StagedFile&) = delete;

	std::string fPath;
	std::string fTempPath;
	FILE* fFile;
};

}  // namespace saverhost

#endif
