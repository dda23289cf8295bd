// SPDX-License-Identifier: MIT
#include <Node.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Opens a path as a read-only descriptor that the node owns until Unset, another SetTo or the
// destructor closes it. _Open does the work and leaves its result in fCStatus, which InitCheck
// returns; fFd is set only on success.
static status_t StatusForErrno(int error)
{
	switch (error) {
		case ENOENT:
		case ENOTDIR:
			return B_ENTRY_NOT_FOUND;
		case EACCES:
		case EPERM:
		case EROFS:
			return B_PERMISSION_DENIED;
		case EISDIR:
			return B_IS_A_DIRECTORY;
		case ENAMETOOLONG:
			return B_NAME_TOO_LONG;
		case ENOMEM:
			return B_NO_MEMORY;
		default:
			return B_FILE_ERROR;
	}
}

BNode::BNode() : fFd(-1), fCStatus(B_NO_INIT) {}

BNode::BNode(const char* path) : fFd(-1), fCStatus(B_NO_INIT)
{
	SetTo(path);
}

BNode::~BNode()
{
	Unset();
}

status_t BNode::InitCheck() const
{
	return fCStatus;
}

status_t BNode::SetTo(const char* path)
{
	return _Open(path, O_RDONLY, true);
}

void BNode::Unset()
{
	if (fFd >= 0)
		close(fFd);
	fFd = -1;
	fCStatus = B_NO_INIT;
}

status_t BNode::_Open(const char* path, int flags, bool allowDirectory)
{
	// The old descriptor goes first, so a failed open leaves the node empty, not on its former
	// file.
	Unset();
	if (path == NULL || *path == '\0')
		return fCStatus = B_BAD_VALUE;
	// Non-blocking so that opening a FIFO never waits for a writer.
	int fd = open(path, flags | O_CLOEXEC | O_NONBLOCK, 0644);
	if (fd < 0)
		return fCStatus = StatusForErrno(errno);
	struct stat st;
	if (fstat(fd, &st) != 0) {
		// Taken before close, which may overwrite errno.
		status_t status = StatusForErrno(errno);
		close(fd);
		return fCStatus = status;
	}
	if (S_ISDIR(st.st_mode) && !allowDirectory) {
		close(fd);
		return fCStatus = B_IS_A_DIRECTORY;
	}
	// O_NONBLOCK was for the open alone; clearing it lets later reads block as usual.
	int fileFlags = fcntl(fd, F_GETFL);
	if (fileFlags >= 0)
		fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK);
	fFd = fd;
	return fCStatus = B_OK;
}
