// SPDX-License-Identifier: MIT
// bench/display's frame counter for xscreensaver's hacks, which print no
// frame count: preloaded into a hack, it counts its calls to XSync, which
// xscreensaver's frame loop makes once a frame when the delay between
// frames is under 33 ms, in the 8-byte file named by QK_HACK_FRAMES, which
// the benchmark reads while the hack runs.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

static volatile uint64_t* counter;

__attribute__((constructor)) static void open_counter(void)
{
	const char* path = getenv("QK_HACK_FRAMES");
	if (path == NULL)
		return;
	int fd = open(path, O_RDWR | O_CLOEXEC);
	if (fd < 0)
		return;
	void* mapped = mmap(NULL, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	close(fd);
	if (mapped != MAP_FAILED)
		counter = mapped;
	// The hack's own children (its image loader) count nothing.
	unsetenv("QK_HACK_FRAMES");
	unsetenv("LD_PRELOAD");
}

int XSync(void* display, int discard)
{
	static int (*real)(void*, int);
	if (real == NULL)
		real = (int (*)(void*, int))dlsym(RTLD_NEXT, "XSync");
	if (counter != NULL)
		__atomic_add_fetch(counter, 1, __ATOMIC_RELAXED);
	return real(display, discard);
}
