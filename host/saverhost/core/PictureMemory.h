// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_PICTURE_MEMORY_H
#define SAVERHOST_PICTURE_MEMORY_H

#include <cstddef>

namespace saverhost {

// Memory that a picture was read into and that a display back-end can show
// from (the X server's shared memory): handed on instead of copied, so that
// a screen-sized buffer is touched once. Several holders may share it.
class PictureMemory {
public:
	virtual ~PictureMemory() = default;
	virtual void* Data() const = 0;
	virtual size_t Bytes() const = 0;
};

}  // namespace saverhost

#endif
