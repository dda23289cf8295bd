// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_STAGED_AVIO_H
#define SAVERHOST_STAGED_AVIO_H

#include "io/StagedFile.h"

#include <string>

struct AVIOContext;

namespace saverhost {

// FFmpeg's output through a staged file: a muxer writes and seeks in the
// temporary file, which Commit puts in place once the muxer is done. A
// muxer that reads its file back (MP4's index moved to the front) opens
// Url(), the temporary file itself. Failures throw saverhost::Failure
// (status 2) naming the path.
class StagedAvio {
public:
	explicit StagedAvio(std::string path);
	~StagedAvio();

	// Creates the temporary file.
	void Open();
	AVIOContext* Context() const { return fContext; }
	std::string Url() const;

	// Why the last write or seek failed: errno's text, "" for none.
	std::string WriteFailure() const;

	// Writes out what the context holds and renames the file into place;
	// the file's size.
	long long Commit();
	// Removes the temporary file.
	void Abort();

private:
	StagedAvio(const StagedAvio&) = delete;
	StagedAvio& operator=(const StagedAvio&) = delete;

	static int Write(void* opaque, uint8_t* data, int size);
	static int64_t Seek(void* opaque, int64_t offset, int whence);
	void Close();

	StagedFile fStaged;
	AVIOContext* fContext = nullptr;
	int fErrno = 0;
};

}  // namespace saverhost

#endif
