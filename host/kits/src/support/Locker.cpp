// SPDX-License-Identifier: MIT
#include <Locker.h>

BLocker::BLocker() : BLocker(NULL) {}

BLocker::BLocker(const char*) : fOwner(), fCount(0)
{
	pthread_mutexattr_t attr;
	pthread_mutexattr_init(&attr);
	pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
	pthread_mutex_init(&fMutex, &attr);
	pthread_mutexattr_destroy(&attr);
}

BLocker::~BLocker()
{
	pthread_mutex_destroy(&fMutex);
}

bool BLocker::Lock()
{
	if (pthread_mutex_lock(&fMutex) != 0)
		return false;
	// Only the holder writes these, so reading them under the mutex is safe.
	fOwner = pthread_self();
	fCount++;
	return true;
}

void BLocker::Unlock()
{
	if (!IsLocked())
		return;
	fCount--;
	pthread_mutex_unlock(&fMutex);
}

bool BLocker::IsLocked() const
{
	// A thread can only ask whether it holds the lock itself: try it.
	pthread_mutex_t* mutex = const_cast<pthread_mutex_t*>(&fMutex);
	if (pthread_mutex_trylock(mutex) != 0)
		return false;
	bool held = fCount > 0 && pthread_equal(fOwner, pthread_self());
	pthread_mutex_unlock(mutex);
	return held;
}

int32 BLocker::CountLocks() const
{
	return IsLocked() ? fCount : 0;
}
