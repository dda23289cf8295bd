// SPDX-License-Identifier: MIT
#include "wayland/ShmBuffer.h"

#include "core/Environment.h"
#include "core/Failure.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace saverhost {

namespace {

void OnRelease(void* data, wl_buffer*)
{
	static_cast<ShmBuffer*>(data)->Released();
}
const wl_buffer_listener kBufferListener = {OnRelease};

}  // namespace

ShmBuffer::ShmBuffer(wl_shm* shm, int width, int height, int stride, uint32_t format)
	: fWidth(width), fHeight(height), fStride(stride), fFormat(format)
{
	// Whole 64-byte blocks, as the kits' bitmaps take their buffers.
	fBytes = (static_cast<size_t>(stride) * static_cast<size_t>(height) + 63) & ~size_t(63);
	if (width <= 0 || height <= 0 || stride <= 0 || fBytes > INT32_MAX)
		FailDisplay("a Wayland buffer of " + std::to_string(width) + "x" + std::to_string(height) + ": too large");
	const int fd = memfd_create("saverhost-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
	if (fd < 0)
		FailSystem(std::string("cannot make memory to share with the compositor: ") + std::strerror(errno));
	// Whole pages, so that the mapping of the file can be moved whole.
	const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
	const size_t fileBytes = (fBytes + page - 1) / page * page;
	if (fileBytes > INT32_MAX || ftruncate(fd, static_cast<off_t>(fileBytes)) != 0) {
		const int cause = fileBytes > INT32_MAX ? EFBIG : errno;
		close(fd);
		FailSystem("cannot size memory to share with the compositor: " + std::string(std::strerror(cause)));
	}
	// Neither side may shrink it under the other.
	fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
	try {
		fMapping = std::make_unique<ShmMapping>(fd, fileBytes);
	} catch (...) {
		close(fd);
		throw;
	}
	wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(fileBytes));
	fBuffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
	// The buffer keeps what it needs of the pool and the memory.
	wl_shm_pool_destroy(pool);
	close(fd);
	wl_buffer_add_listener(fBuffer, &kBufferListener, this);
}

ShmBuffer::~ShmBuffer()
{
	if (fBuffer != nullptr)
		wl_buffer_destroy(fBuffer);
}

bool ShmBuffer::Guarded()
{
	static const bool guarded = EnvSet("SAVERHOST_GUARD_HELD_BUFFERS");
	return guarded;
}

void ShmBuffer::MarkBusy()
{
	fBusy = true;
	if (Guarded())
		fMapping->SetReadOnly(true);
}

void ShmBuffer::Released()
{
	fBusy = false;
	if (Guarded())
		fMapping->SetReadOnly(false);
}

}  // namespace saverhost
