// SPDX-License-Identifier: MIT
#include "files/FfmpegLibrary.h"

#include "core/Failure.h"
#include "core/Quoting.h"

#include <string>

#include <dlfcn.h>

namespace saverhost {

namespace {

// Loads four FFmpeg libraries at run time and fills a table of function pointers from them. Ffmpeg
// runs Load once and keeps its result, table or error text, for the life of the process. Callers
// get the table only when every library opened and every name was found.
struct Loaded {
	FfmpegLibrary functions;
	std::string error;  // empty once loaded
};

// Never unloaded: the encoders leave threads and handlers of their own.
Loaded Load()
{
	Loaded loaded;
	void* handles[4] = {};
	const char* names[4] = {SAVERHOST_AVUTIL_SONAME, SAVERHOST_SWSCALE_SONAME, SAVERHOST_AVCODEC_SONAME,
		SAVERHOST_AVFORMAT_SONAME};
	for (int i = 0; i < 4; i++) {
		// RTLD_LOCAL keeps the symbols out of the global scope, so find has to search the handles
		// too.
		handles[i] = dlopen(names[i], RTLD_LAZY | RTLD_LOCAL);
		if (handles[i] == nullptr) {
			const char* why = dlerror();
			loaded.error = why != nullptr ? why : std::string(names[i]) + ": cannot be loaded";
			return loaded;
		}
	}
	auto find = [&](const char* name) -> void* {
		if (void* preloaded = dlsym(RTLD_DEFAULT, name))
			return preloaded;
		for (void* handle : handles) {
			if (void* function = dlsym(handle, name))
				return function;
		}
		return nullptr;
	};
// The first missing name sets the error and the remaining lookups are skipped, so the message
// names that one.
#define SAVERHOST_FFMPEG_FIND(name)                                                        \
	if (loaded.error.empty()) {                                                            \
		loaded.functions.name = reinterpret_cast<decltype(loaded.functions.name)>(find(#name)); \
		if (loaded.functions.name == nullptr)                                              \
			loaded.error = "no " #name " in them";                                         \
	}
	SAVERHOST_FFMPEG_FUNCTIONS(SAVERHOST_FFMPEG_FIND)
#undef SAVERHOST_FFMPEG_FIND
	return loaded;
}

}  // namespace

const FfmpegLibrary& Ffmpeg()
{
	// A static local is initialised once even when threads race here; a stored error is not
	// retried.
	static const Loaded loaded = Load();
	if (!loaded.error.empty())
		FailBadInput("cannot load FFmpeg's libraries (" + QuotedText(loaded.error) + "), which MP4 and WebM files need");
	return loaded.functions;
}

}  // namespace saverhost
