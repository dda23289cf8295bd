// SPDX-License-Identifier: MIT
// Frames from 256 KB on are shared out over the kits' worker threads in the
// tests (from 32 MB in a run), so that every frame test but the smallest goes
// through them, saverhost's runs included (they inherit the environment).
// Set before main, before the kits first read it.

#include <cstdlib>

namespace {

struct SmallFramesOnWorkers {
	SmallFramesOnWorkers() { setenv("KITS_THREAD_BYTES", "262144", 0); }
} sSmallFramesOnWorkers;

}  // namespace
