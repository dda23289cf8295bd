#ifndef SHARED_LIMITS_H
#define SHARED_LIMITS_H

#include <SupportDefs.h>

namespace shared {

// The largest screen or view side saverhost and the page take, in pixels.
const int32 kMaxSide = 16384;

}  // namespace shared

#endif
