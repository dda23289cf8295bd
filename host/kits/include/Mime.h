// SPDX-License-Identifier: MIT
#ifndef _MIME_H
#define _MIME_H

#include <StorageDefs.h>
#include <SupportDefs.h>

#define B_MIME_TYPE_LENGTH (B_FILE_NAME_LENGTH - 1)

// Icon sizes, in pixels per side.
enum icon_size {
	B_MINI_ICON = 16,
	B_LARGE_ICON = 32,
};

#endif
