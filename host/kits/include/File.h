// SPDX-License-Identifier: MIT
#ifndef _FILE_H
#define _FILE_H

#include <Node.h>
#include <StorageDefs.h>

// A regular file opened with one of the open modes of StorageDefs.h.
class BFile : public BNode {
public:
	BFile();
	BFile(const char* path, uint32 openMode);
	virtual ~BFile();

	// B_OK when the file could be opened; B_ENTRY_NOT_FOUND,
	// B_PERMISSION_DENIED, B_IS_A_DIRECTORY, B_BAD_VALUE (no path) or
	// B_FILE_ERROR otherwise, and the BFile then holds nothing.
	status_t SetTo(const char* path, uint32 openMode);

	bool IsReadable() const;
	bool IsWritable() const;

	ssize_t Read(void* buffer, size_t size);
	ssize_t ReadAt(off_t location, void* buffer, size_t size);
	ssize_t Write(const void* buffer, size_t size);
	ssize_t WriteAt(off_t location, const void* buffer, size_t size);
	status_t GetSize(off_t* size) const;

private:
	uint32 fMode;
};

#endif
