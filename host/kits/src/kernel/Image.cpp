#include <image.h>

#include "StaticAddOnTable.h"

#include <dlfcn.h>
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

}  // namespace

image_id load_add_on(const char* path)
{
	if (path == NULL || *path == '\0')
		return B_BAD_VALUE;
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
		return B_ENTRY_NOT_FOUND;
	// An image's path must fit its image_info whole: a cut-off name would
	// lead to another file.
	if (std::strlen(resolved) >= B_IMAGE_PATH_LENGTH)
		return B_NAME_TOO_LONG;
	void* handle = dlopen(resolved, RTLD_NOW | RTLD_LOCAL);
	if (handle == NULL)
		return B_ERROR;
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

status_t get_image_symbol(image_id image, const char* name, int32, void** symbolLocation)
{
	if (name == NULL || symbolLocation == NULL)
		return B_BAD_VALUE;
	ImageTable& table = Images();
	std::lock_guard<std::mutex> hold(table.lock);
	auto it = table.images.find(image);
	if (it == table.images.end())
		return B_BAD_IMAGE_ID;
	if (const auto& builtIn = it->second.builtIn) {
		for (const kits::StaticAddOn::Symbol& symbol : builtIn->symbols) {
			if (symbol.name == name) {
				*symbolLocation = symbol.address;
				return B_OK;
			}
		}
		return B_MISSING_SYMBOL;
	}
	// Only the image's own symbols count, not those of what it links against.
	void* symbol = dlsym(it->second.handle, name);
	if (symbol == NULL)
		return B_MISSING_SYMBOL;
	Dl_info info;
	if (dladdr(symbol, &info) != 0 && info.dli_fname != NULL) {
		char resolved[PATH_MAX];
		if (realpath(info.dli_fname, resolved) != NULL && it->second.path != resolved)
			return B_MISSING_SYMBOL;
	}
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
