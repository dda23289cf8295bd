#include <host/CacheSize.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace kits {

namespace {

// The first line of a small file, without its line end; empty if unreadable.
std::string FirstLine(const std::string& path)
{
	std::string line;
	if (FILE* file = std::fopen(path.c_str(), "re")) {
		char buffer[64];
		if (std::fgets(buffer, sizeof buffer, file) != NULL)
			line = buffer;
		std::fclose(file);
	}
	while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
		line.pop_back();
	return line;
}

// "32768K", "32M" or a plain count of bytes; 0 for anything else.
size_t SizeOf(const std::string& text)
{
	if (text.empty() || text[0] < '0' || text[0] > '9')
		return 0;
	char* end = nullptr;
	unsigned long long value = std::strtoull(text.c_str(), &end, 10);
	std::string unit(end);
	int shift = unit == "" ? 0 : unit == "K" ? 10 : unit == "M" ? 20 : unit == "G" ? 30 : -1;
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
		const std::string entry = std::string(folder) + "/index" + std::to_string(index) + "/";
		const std::string level = FirstLine(entry + "level");
		if (level.empty())
			break;
		const std::string type = FirstLine(entry + "type");
		if (type != "Unified" && type != "Data")
			continue;
		const long n = std::strtol(level.c_str(), nullptr, 10);
		const size_t bytes = SizeOf(FirstLine(entry + "size"));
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
