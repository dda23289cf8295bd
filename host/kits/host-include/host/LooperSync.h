#ifndef KITS_HOST_LOOPER_SYNC_H
#define KITS_HOST_LOOPER_SYNC_H

#include <Looper.h>

namespace kits {

// Waits until the looper's queue is empty: every message posted before the
// call has been delivered, and every message that those led its handlers to
// post. False, at once, when the looper is not running, or when the caller is
// the looper's thread or holds its lock (it would wait for itself).
bool WaitForLooper(BLooper* looper);

}  // namespace kits

#endif
