// SPDX-License-Identifier: MIT
#include <File.h>

#include "NodeAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Implements a file object on POSIX calls. SetTo() turns the open mode into open() flags here and
// passes them to _Open(); the other methods fetch the descriptor through NodeAccess and return
// B_NO_INIT if there is none. Failed system calls come back as B_FILE_ERROR, without the errno
// detail.
static int FlagsForMode(uint32 mode)
{
	int flags;
	switch (mode & B_ACCESS_MODE_MASK) {
		case B_WRITE_ONLY:
			flags = O_WRONLY;
			break;
		case B_READ_WRITE:
			flags = O_RDWR;
			break;
		default:
			flags = O_RDONLY;
			break;
	}
	if (mode & B_ERASE_FILE)
		flags |= O_TRUNC;
	if (mode & B_CREATE_FILE)
		flags |= O_CREAT;
	// O_EXCL has defined behavior only together with O_CREAT, so this mode implies creation.
	if (mode & B_FAIL_IF_EXISTS)
		flags |= O_CREAT | O_EXCL;
	if (mode & B_OPEN_AT_END)
		flags |= O_APPEND;
	return flags;
}

BFile::BFile() : fMode(0) {}

BFile::BFile(const char* path, uint32 openMode) : fMode(0)
{
	SetTo(path, openMode);
}

BFile::~BFile() {}

status_t BFile::SetTo(const char* path, uint32 openMode)
{
	// Erasing a file only to find it is read-only would lose it.
	if ((openMode & B_ACCESS_MODE_MASK) == B_READ_ONLY)
		openMode &= ~static_cast<uint32>(B_ERASE_FILE | B_OPEN_AT_END);
	// Stored before the open is tried, so fMode alone does not prove success; IsReadable() and
	// IsWritable() ask InitCheck() as well.
	fMode = openMode;
	return _Open(path, FlagsForMode(openMode), false);
}

bool BFile::IsReadable() const
{
	return InitCheck() == B_OK && (fMode & B_ACCESS_MODE_MASK) != B_WRITE_ONLY;
}

bool BFile::IsWritable() const
{
	return InitCheck() == B_OK && (fMode & B_ACCESS_MODE_MASK) != B_READ_ONLY;
}

ssize_t BFile::Read(void* buffer, size_t size)
{
	int fd = kits::NodeAccess::Fd(this);
	if (fd < 0)
		return B_NO_INIT;
	// May return fewer bytes than asked for, and 0 at the end of the file; callers that need it
	// all must loop.
	ssize_t n = read(fd, buffer, size);
	return n < 0 ? static_cast<ssize_t>(B_FILE_ERROR) : n;
}

ssize_t BFile::ReadAt(off_t location, void* buffer, size_t size)
{
	int fd = kits::NodeAccess::Fd(this);
	if (fd < 0)
		return B_NO_INIT;
	if (location < 0)
		return B_BAD_VALUE;
	// pread() takes its own offset and leaves the position used by Read() and Write() where it
	// was.
	ssize_t n = pread(fd, buffer, size, location);
	return n < 0 ? static_cast<ssize_t>(B_FILE_ERROR) : n;
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
	int fd = kits::NodeAccess::Fd(this);
	if (fd < 0)
		return B_NO_INIT;
	ssize_t n = write(fd, buffer, size);
	return n < 0 ? static_cast<ssize_t>(B_FILE_ERROR) : n;
}

ssize_t BFile::WriteAt(off_t location, const void* buffer, size_t size)
{
	int fd = kits::NodeAccess::Fd(this);
	if (fd < 0)
		return B_NO_INIT;
	if (location < 0)
		return B_BAD_VALUE;
	ssize_t n = pwrite(fd, buffer, size, location);
	return n < 0 ? static_cast<ssize_t>(B_FILE_ERROR) : n;
}

status_t BFile::GetSize(off_t* size) const
{
	int fd = kits::NodeAccess::Fd(this);
	if (fd < 0)
		return B_NO_INIT;
	if (size == NULL)
		return B_BAD_VALUE;
	struct stat st;
	if (fstat(fd, &st) != 0)
		return B_FILE_ERROR;
	*size = st.st_size;
	return B_OK;
}
