// SPDX-License-Identifier: MIT
#ifndef _IMAGE_H
#define _IMAGE_H

#include <SupportDefs.h>

typedef int32 image_id;

typedef enum {
	B_APP_IMAGE = 1,
	B_LIBRARY_IMAGE,
	B_ADD_ON_IMAGE,
	B_SYSTEM_IMAGE,
} image_type;

enum {
	B_SYMBOL_TYPE_DATA = 0x1,
	B_SYMBOL_TYPE_TEXT = 0x2,
	B_SYMBOL_TYPE_ANY = 0x5,
};

#define B_IMAGE_PATH_LENGTH 1024

struct image_info {
	image_id id;
	image_type type;
	int32 sequence;
	int32 init_order;
	void (*init_routine)();
	void (*term_routine)();
	int32 device;
	int64 node;
	char name[B_IMAGE_PATH_LENGTH];
	void* text;
	void* data;
	int32 text_size;
	int32 data_size;
};

// Images are add-on files loaded into this process; ids are positive and
// never reused while the process runs.
image_id load_add_on(const char* path);
status_t unload_add_on(image_id image);
status_t get_image_symbol(image_id image, const char* name, int32 symbolType,
	void** symbolLocation);
status_t _get_image_info(image_id image, image_info* info, size_t size);

#define get_image_info(image, info) _get_image_info((image), (info), sizeof(*(info)))

#endif
