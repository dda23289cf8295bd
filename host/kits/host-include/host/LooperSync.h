// SPDX-License-Identifier: MIT
#ifndef KITS_HOST_LOOPER_SYNC_H
#define KITS_HOST_LOOPER_SYNC_H

#include <Looper.h>

namespace kits {

// Waits until the looper's queue is empty: every message posted before the
// call has been delivered, and every message that those led its handlers to
// post. False, at once, when the looper is not running, or when the caller is
// the looper's thread or holds its lock (it would wait for itself). For a
// looper on the caller's thread it delivers them itself.
bool WaitForLooper(BLooper* looper);

// Where a host has one thread only (a page), loopers started while this is
// on get no thread of their own: their messages wait in the queue until the
// host calls DeliverLooperMessages, which delivers them there and then, each
// under its looper's lock, in the order they were posted. Off by default.
void RunLoopersOnCallerThread(bool onCallerThread);

// Delivers every message queued for loopers that run on the caller's thread,
// and those their handlers post meanwhile; the number delivered. Called from
// within a handler it does nothing.
int32 DeliverLooperMessages();

}  // namespace kits

#endif
