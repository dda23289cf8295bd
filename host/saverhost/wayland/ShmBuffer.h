// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_SHM_BUFFER_H
#define SAVERHOST_SHM_BUFFER_H

#include "wayland/FrameRegion.h"

#include <wayland-client.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace saverhost {

// One wl_shm buffer: memory of its own (a sealed memfd, mapped here) that
// the compositor reads (a frame) or writes (a screen copy). It is busy from
// its commit until the compositor lets it go (wl_buffer.release).
class ShmBuffer {
public:
	// A Failure (the system's, or the display's) when it cannot be made.
	ShmBuffer(wl_shm* shm, int width, int height, int stride, uint32_t format);
	~ShmBuffer();
	ShmBuffer(const ShmBuffer&) = delete;
	ShmBuffer& operator=(const ShmBuffer&) = delete;

	wl_buffer* Buffer() const { return fBuffer; }
	// Where its pixels are mapped now (a FrameRegion may hold them).
	uint8_t* Data() const { return fMapping->Data(); }
	ShmMapping& Mapping() const { return *fMapping; }
	size_t Bytes() const { return fBytes; }
	int Width() const { return fWidth; }
	int Height() const { return fHeight; }
	int Stride() const { return fStride; }
	uint32_t Format() const { return fFormat; }

	bool Busy() const { return fBusy; }
	// Committed: busy until released.
	void MarkBusy();
	void Released();

	// With SAVERHOST_GUARD_HELD_BUFFERS set, a buffer is read-only to us
	// while the compositor holds it, so that a frame written into it kills
	// the run (a test's check).
	static bool Guarded();

private:
	wl_buffer* fBuffer = nullptr;
	std::unique_ptr<ShmMapping> fMapping;
	size_t fBytes = 0;
	int fWidth, fHeight, fStride;
	uint32_t fFormat;
	bool fBusy = false;
};

}  // namespace saverhost

#endif
