// SPDX-License-Identifier: MIT
#ifndef QK_WEB_EMBEDDED_RESOURCES_H
#define QK_WEB_EMBEDDED_RESOURCES_H

#include <SupportDefs.h>

#include <cstddef>

// The add-on's resource block, taken at build time from what its source
// puts in its resource section.
extern const uint8 kEmbeddedResources[];
extern const size_t kEmbeddedResourcesSize;

#endif
