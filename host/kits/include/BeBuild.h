// SPDX-License-Identifier: MIT
#ifndef _BE_BUILD_H
#define _BE_BUILD_H

// Marks what an add-on or library makes visible to the loader.
#define _EXPORT __attribute__((visibility("default")))
#define _IMPORT

#endif
