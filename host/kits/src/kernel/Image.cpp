// SPDX-License-Identifier: MIT
#include <image.h>

#include <host/AddonLoadError.h>

#include "AddonFileCheck.h"
#include "StaticAddOnTable.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct LoadedImage {
	void* handle;
	std::string path;
	int32 sequence;
	// Set for an add-on linked into the program (no handle).
	std::shared_ptr<const kits::StaticAddOn> builtIn = nullptr;
};

struct ImageTable {
	std::mutex lock;
	std::map<image_id, LoadedImage> images;
	image_id nextId = 1;
};

ImageTable& Images()
{
	static ImageTable table;
	return table;
}

thread_local std::string gLoadError;

status_t Failed(status_t status, const std::string& reason)
{
	gLoadError = reason;
	return status;
}

// Whether a symbol's ELF type is of the kind asked for: code for
// B_SYMBOL_TYPE_TEXT, an object for B_SYMBOL_TYPE_DATA. Calling data or
// reading code as a variable would crash or mislead the caller.
status_t CheckSymbolKind(void* symbol, int32 kind)
{
	if (kind != B_SYMBOL_TYPE_TEXT && kind != B_SYMBOL_TYPE_DATA)
		return B_OK;
#ifndef __GLIBC__
	// Only glibc gives a symbol's entry (dladdr1); elsewhere (a page, which
	// loads no files anyway) the kind cannot be told.
	(void)symbol;
	return Failed(B_MISSING_SYMBOL, "the symbol's type cannot be told");
#else
	Dl_info info;
	ElfW(Sym)* entry = NULL;
	if (dladdr1(symbol, &info, reinterpret_cast<void**>(&entry), RTLD_DL_SYMENT) == 0
		|| entry == NULL)
		return Failed(B_MISSING_SYMBOL, "the symbol's type cannot be told");
	const unsigned type = ELF64_ST_TYPE(entry->st_info);
	const bool code = type == STT_FUNC || type == STT_GNU_IFUNC;
	const bool data = type == STT_OBJECT || type == STT_COMMON;
	if (kind == B_SYMBOL_TYPE_TEXT && !code)
		return Failed(B_BAD_TYPE, data ? "a data symbol, not a function" : "not a function");
	if (kind == B_SYMBOL_TYPE_DATA && !data)
		return Failed(B_BAD_TYPE, code ? "a function, not a data symbol" : "not a data symbol");
	return B_OK;
#endif
}

}  // namespace

const char* kits::AddonLoadError()
{
	return gLoadError.c_str();
}

image_id load_add_on(const char* path)
{
	gLoadError.clear();
	if (path == NULL || *path == '\0')
		return Failed(B_BAD_VALUE, "no file named");
	if (auto builtIn = kits::FindStaticAddOn(path)) {
		ImageTable& table = Images();
		std::lock_guard<std::mutex> hold(table.lock);
		image_id id = table.nextId++;
		table.images[id] = LoadedImage{NULL, builtIn->path, id, builtIn};
		return id;
	}
	// dlopen searches the library path for a bare name; an add-on is always a
	// file, so name it by its path.
	std::string file = path;
	if (file.find('/') == std::string::npos)
		file = "./" + file;
	char resolved[PATH_MAX];
	if (realpath(file.c_str(), resolved) == NULL)
		return Failed(B_ENTRY_NOT_FOUND, "no such file");
	// An image's path must fit its image_info whole: a cut-off name would
	// lead to another file.
	if (std::strlen(resolved) >= B_IMAGE_PATH_LENGTH)
		return Failed(B_NAME_TOO_LONG, "the file's path is too long");
	std::string reason;
	if (!kits::CheckAddonFile(resolved, &reason))
		return Failed(B_BAD_DATA, reason);
	void* handle = dlopen(resolved, RTLD_NOW | RTLD_LOCAL);
	if (handle == NULL) {
		// The loader's reason starts with the file's path; keep the rest.
		const char* text = dlerror();
		std::string detail = text != NULL ? text : "cannot be loaded";
		size_t colon = detail.find(": ");
		if (detail[0] == '/' && colon != std::string::npos)
			detail = detail.substr(colon + 2);
		return Failed(B_ERROR, detail);
	}
	ImageTable& table = Images();
	std::lock_guard<std::mutex> hold(table.lock);
	image_id id = table.nextId++;
	table.images[id] = LoadedImage{handle, resolved, id};
	return id;
}

status_t unload_add_on(image_id image)
{
	ImageTable& table = Images();
	std::lock_guard<std::mutex> hold(table.lock);
	auto it = table.images.find(image);
	if (it == table.images.end())
		return B_BAD_IMAGE_ID;
	if (it->second.handle != NULL)
		dlclose(it->second.handle);
	table.images.erase(it);
	return B_OK;
}

status_t get_image_symbol(image_id image, const char* name, int32 symbolType,
	void** symbolLocation)
{
	gLoadError.clear();
	if (name == NULL || symbolLocation == NULL)
		return Failed(B_BAD_VALUE, "no symbol named");
	ImageTable& table = Images();
	std::lock_guard<std::mutex> hold(table.lock);
	auto it = table.images.find(image);
	if (it == table.images.end())
		return Failed(B_BAD_IMAGE_ID, "no such image");
	if (const auto& builtIn = it->second.builtIn) {
		for (const kits::StaticAddOn::Symbol& symbol : builtIn->symbols) {
			if (symbol.name == name) {
				*symbolLocation = symbol.address;
				return B_OK;
			}
		}
		return Failed(B_MISSING_SYMBOL, "no such symbol");
	}
	// Only the image's own symbols count, not those of what it links against.
	void* symbol = dlsym(it->second.handle, name);
	if (symbol == NULL)
		return Failed(B_MISSING_SYMBOL, "no such symbol");
	Dl_info info;
	if (dladdr(symbol, &info) != 0 && info.dli_fname != NULL) {
		char resolved[PATH_MAX];
		if (realpath(info.dli_fname, resolved) != NULL && it->second.path != resolved)
			return Failed(B_MISSING_SYMBOL, "no such symbol");
	}
	status_t kind = CheckSymbolKind(symbol, symbolType);
	if (kind != B_OK)
		return kind;
	*symbolLocation = symbol;
	return B_OK;
}

status_t _get_image_info(image_id image, image_info* info, size_t size)
{
	if (info == NULL || size != sizeof(image_info))
		return B_BAD_VALUE;
	ImageTable& table = Images();
	std::lock_guard<std::mutex> hold(table.lock);
	auto it = table.images.find(image);
	if (it == table.images.end())
		return B_BAD_IMAGE_ID;
	std::memset(info, 0, sizeof(*info));
	info->id = image;
	info->type = B_ADD_ON_IMAGE;
	info->sequence = it->second.sequence;
	std::strncpy(info->name, it->second.path.c_str(), sizeof(info->name) - 1);
	struct stat st;
	if (stat(it->second.path.c_str(), &st) == 0) {
		info->device = static_cast<int32>(st.st_dev);
		info->node = static_cast<int64>(st.st_ino);
	}
	return B_OK;
}
