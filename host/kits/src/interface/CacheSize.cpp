// SPDX-License-Identifier: MIT
#include <host/CacheSize.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace kits {

namespace {

// The first line of folder/index<index>/<name> without its line end, in
// line; false if unreadable. Fixed buffers: the first copy into a view
// looks this up, and a frame allocates nothing.
bool ReadEntry(const char* folder, int index, const char* name, char (&line)[64])
{
	char path[512];
	int length = std::snprintf(path, sizeof path, "%s/index%d/%s", folder, index, name);
	if (length < 0 || static_cast<size_t>(length) >= sizeof path)
		return false;
	FILE* file = std::fopen(path, "re");
	if (file == NULL)
		return false;
	const bool read = std::fgets(line, sizeof line, file) != NULL;
	std::fclose(file);
	if (!read)
		return false;
	line[std::strcspn(line, "\r\n")] = '\0';
	return true;
}

// "32768K", "32M" or a plain count of bytes; 0 for anything else.
size_t SizeOf(const char* text)
{
	if (text[0] < '0' || text[0] > '9')
		return 0;
	char* end = nullptr;
	unsigned long long value = std::strtoull(text, &end, 10);
	int shift = -1;
	if (std::strcmp(end, "") == 0)
		shift = 0;
	else if (std::strcmp(end, "K") == 0)
		shift = 10;
	else if (std::strcmp(end, "M") == 0)
		shift = 20;
	else if (std::strcmp(end, "G") == 0)
		shift = 30;
	if (shift < 0 || value > (~0ull >> shift))
		return 0;
	return static_cast<size_t>(value << shift);
}

}  // namespace

size_t CacheBytesIn(const char* folder)
{
	size_t best = 0;
	long bestLevel = -1;
	// A processor has a handful of caches; the first missing index ends them.
	for (int index = 0; index < 16; index++) {
		char level[64], type[64], size[64];
		if (!ReadEntry(folder, index, "level", level))
			break;
		if (!ReadEntry(folder, index, "type", type)
			|| (std::strcmp(type, "Unified") != 0 && std::strcmp(type, "Data") != 0))
			continue;
		const long n = std::strtol(level, nullptr, 10);
		const size_t bytes = ReadEntry(folder, index, "size", size) ? SizeOf(size) : 0;
		if (bytes > 0 && n > bestLevel) {
			best = bytes;
			bestLevel = n;
		}
	}
	return best;
}

size_t LastLevelCacheBytes()
{
	// The kernel's description is read first: under some hypervisors the C
	// library's figure is the whole package's cache, many times what one
	// processor's cores share.
	if (size_t bytes = CacheBytesIn("/sys/devices/system/cpu/cpu0/cache"))
		return bytes;
	long cache = 0;
#if defined(_SC_LEVEL3_CACHE_SIZE)
	cache = sysconf(_SC_LEVEL3_CACHE_SIZE);
	if (cache <= 0)
		cache = sysconf(_SC_LEVEL2_CACHE_SIZE);
#endif
	return cache > 0 ? static_cast<size_t>(cache) : 0;
}

}  // namespace kits
