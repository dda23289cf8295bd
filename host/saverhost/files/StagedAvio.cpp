// SPDX-License-Identifier: MIT
#include "files/StagedAvio.h"

#include "files/FfmpegLibrary.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace saverhost {

namespace {

// FFmpeg's own buffer: the file's is turned off, so that what the muxer
// flushed is in the file when it opens it again to read.
const int kBufferSize = 1 << 18;

}  // namespace

StagedAvio::StagedAvio(std::string path) : fStaged(std::move(path)) {}

StagedAvio::~StagedAvio()
{
	Abort();
}

void StagedAvio::Open()
{
	// Frees a context left from an earlier Open before fContext is overwritten below.
	Abort();
	FILE* file = fStaged.Open();
	std::setvbuf(file, nullptr, _IONBF, 0);
	unsigned char* buffer = static_cast<unsigned char*>(Ffmpeg().av_malloc(kBufferSize));
	if (buffer != nullptr)
		fContext = Ffmpeg().avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, Write, Seek);
	// Covers a missing buffer as well as a missing context. The buffer belongs to a context only
	// once there is one, so here it is freed by hand; av_free accepts null.
	if (fContext == nullptr) {
		Ffmpeg().av_free(buffer);
		fStaged.Fail("out of memory");
	}
}

std::string StagedAvio::Url() const
{
	// Whatever the name holds, it is a file.
	return "file:" + fStaged.TemporaryPath();
}

std::string StagedAvio::WriteFailure() const
{
	return fErrno != 0 ? std::string("cannot write file: ") + std::strerror(fErrno) : std::string();
}

int StagedAvio::Write(void* opaque, uint8_t* data, int size)
{
	StagedAvio* self = static_cast<StagedAvio*>(opaque);
	FILE* file = self->fStaged.File();
	// Cleared so that the value read below comes from this fwrite and not from an earlier call.
	errno = 0;
	const size_t written = file != nullptr ? std::fwrite(data, 1, size_t(size), file) : 0;
	if (written == size_t(size))
		return size;
	// The first error is the one kept and told; a short write that sets no errno counts as EIO.
	if (self->fErrno == 0)
		self->fErrno = errno != 0 ? errno : EIO;
	return AVERROR(self->fErrno);
}

int64_t StagedAvio::Seek(void* opaque, int64_t offset, int whence)
{
	StagedAvio* self = static_cast<StagedAvio*>(opaque);
	FILE* file = self->fStaged.File();
	if (file == nullptr)
		return AVERROR(EBADF);
	if (whence == AVSEEK_SIZE) {
		struct stat st;
		// The file has no stdio buffer, so fstat counts every byte written so far.
		return fstat(fileno(file), &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
	}
	// FFmpeg may add AVSEEK_FORCE to whence as a flag, which fseeko does not know.
	if (fseeko(file, off_t(offset), whence & ~AVSEEK_FORCE) != 0)
		return AVERROR(errno);
	return int64_t(ftello(file));
}

void StagedAvio::Close()
{
	if (fContext != nullptr) {
		// Freeing a context leaves its buffer alone, and FFmpeg may have replaced the one Open
		// allocated, so the current one is freed through the context.
		Ffmpeg().av_freep(&fContext->buffer);
		Ffmpeg().avio_context_free(&fContext);
	}
}

long long StagedAvio::Commit()
{
	if (fContext == nullptr)
		fStaged.Fail("file is not open");
	Ffmpeg().avio_flush(fContext);
	// Read after the flush, which can itself fail, and before Close frees the context.
	const int failed = fContext->error;
	Close();
	if (fErrno != 0 || failed < 0)
		fStaged.Fail(fErrno != 0 ? WriteFailure() : "cannot write file");
	struct stat st;
	// A failed fstat only makes the reported size 0; the file is still committed.
	const long long size = fstat(fileno(fStaged.File()), &st) == 0 ? (long long)st.st_size : 0;
	fStaged.Commit();
	return size;
}

void StagedAvio::Abort()
{
	Close();
	fStaged.Abort();
}

}  // namespace saverhost
