/*
 * Creates a uniquely named hidden file beside the target, hands out its stream, and renames it
 * over the target on commit. The temporary name and the stream are the whole state: a name that is
 * not empty means there is a file to remove, a stream that is not null means there is one to
 * close. Each failure after the file exists goes through Abort, which clears both, so it can be
 * called at any time and more than once.
 */
#include "outputs/files/StagedFile.h"

#include "core/StopSignals.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace saverhost {

static std::string ErrnoReason(const char* what, int error)
{
	return std::string(what) + ": " + std::strerror(error);
}

StagedFile::StagedFile(std::string path)
	: fPath(std::move(path)), fFile(NULL)
{
}

StagedFile::~StagedFile()
{
	Abort();
}

FILE* StagedFile::Open(std::string* error)
{
	Abort();
	// A hidden name next to the target keeps the rename on one file system.
	std::string::size_type slash = fPath.rfind('/');
	std::string folder = slash == std::string::npos ? std::string() : fPath.substr(0, slash + 1);
	std::string name = slash == std::string::npos ? fPath : fPath.substr(slash + 1);
	// For "out/a.gif" this gives "out/.a.gif.tmp-XXXXXX", for a plain "a.gif" it gives
	// ".a.gif.tmp-XXXXXX". mkstemp writes the real name over the X's, hence the writable,
	// null-terminated copy.
	std::string pattern = folder + "." + name + ".tmp-XXXXXX";
	std::vector<char> buffer(pattern.begin(), pattern.end());
	buffer.push_back('\0');
	int fd = mkstemp(buffer.data());
	if (fd < 0) {
		*error = ErrnoReason("cannot create file", errno);
		return NULL;
	}
	fTempPath = buffer.data();
	// mkstemp makes the file private; give it the mode a plain create would.
	mode_t mask = umask(0);
	// The mask can only be read by setting it, so it is put back at once. With a mask of 022 the
	// file gets 0666 & ~022 = 0644.
	umask(mask);
	if (fchmod(fd, 0666 & ~mask) != 0) {
		*error = ErrnoReason("cannot create file", errno);
		close(fd);
		Abort();
		return NULL;
	}
	fFile = fdopen(fd, "wb");
	if (fFile == NULL) {
		*error = ErrnoReason("cannot create file", errno);
		close(fd);
		Abort();
		return NULL;
	}
	return fFile;
}

bool StagedFile::Commit(std::string* error)
{
	if (fFile == NULL) {
		*error = "file is not open";
		return false;
	}
	// Holds the first error of flush, sync and close. EINVAL from fsync is let pass: it means that
	// this kind of file cannot be synced.
	int failure = 0;
	errno = 0;
	if (std::fflush(fFile) != 0 || std::ferror(fFile))
		failure = errno != 0 ? errno : EIO;
	else if (fsync(fileno(fFile)) != 0 && errno != EINVAL)
		failure = errno;
	FILE* file = fFile;
	// fclose ends the stream even when it fails, so Abort must not find it and close it again.
	fFile = NULL;
	if (std::fclose(file) != 0 && failure == 0)
		failure = errno;
	if (failure != 0) {
		*error = ErrnoReason("cannot write file", failure);
		Abort();
		return false;
	}
	// A run being stopped keeps the old file.
	if (StopSignal() != 0) {
		*error = "stopped by a signal";
		Abort();
		return false;
	}
	if (std::rename(fTempPath.c_str(), fPath.c_str()) != 0) {
		*error = ErrnoReason("cannot replace file", errno);
		Abort();
		return false;
	}
	// The temporary name is gone after the rename; cleared, it gives a later Abort or the
	// destructor nothing to unlink.
	fTempPath.clear();
	return true;
}

void StagedFile::Abort()
{
	if (fFile != NULL) {
		std::fclose(fFile);
		fFile = NULL;
	}
	if (!fTempPath.empty()) {
		unlink(fTempPath.c_str());
		fTempPath.clear();
	}
}

}  // namespace saverhost
