// SPDX-License-Identifier: MIT
#include "StaticAddOnTable.h"

#include <image.h>

#include <sys/stat.h>

#include <map>
#include <mutex>

namespace {

// A process-wide table of add-ons linked into the program, keyed by path and guarded by one lock.
// Registration fills it; lookups go by exact path or by the identity of an open file.
struct Table {
	std::mutex lock;
	std::map<std::string, std::shared_ptr<const kits::StaticAddOn>> addOns;
};

Table& AddOns()
{
	static Table table;
	return table;
}

}  // namespace

namespace kits {

status_t RegisterStaticAddOn(StaticAddOn addOn)
{
	if (addOn.path.empty() || addOn.path.size() >= B_IMAGE_PATH_LENGTH)
		return B_BAD_VALUE;
	Table& table = AddOns();
	std::lock_guard<std::mutex> hold(table.lock);
	// Copied first, because addOn is moved from on the next line. Registering a path again
	// replaces its entry, while holders of the old pointer keep theirs alive.
	std::string path = addOn.path;
	table.addOns[path] = std::make_shared<const StaticAddOn>(std::move(addOn));
	return B_OK;
}

std::shared_ptr<const StaticAddOn> FindStaticAddOn(const char* path)
{
	if (path == NULL)
		return nullptr;
	Table& table = AddOns();
	std::lock_guard<std::mutex> hold(table.lock);
	auto at = table.addOns.find(path);
	return at == table.addOns.end() ? nullptr : at->second;
}

std::shared_ptr<const StaticAddOn> StaticAddOnOfFile(int fd)
{
	struct stat open;
	if (fd < 0 || fstat(fd, &open) != 0)
		return nullptr;
	Table& table = AddOns();
	std::lock_guard<std::mutex> hold(table.lock);
	// Device and inode identify the file, so a descriptor opened through another name or a link
	// still matches.
	for (const auto& [path, addOn] : table.addOns) {
		struct stat named;
		if (stat(path.c_str(), &named) == 0 && named.st_dev == open.st_dev
			&& named.st_ino == open.st_ino)
			return addOn;
	}
	return nullptr;
}

}  // namespace kits
