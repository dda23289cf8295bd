// SPDX-License-Identifier: MIT
#ifndef _LOCKER_H
#define _LOCKER_H

#include <SupportDefs.h>

#include <pthread.h>

// A recursive lock: the thread that holds it may lock it again, and must
// unlock it as many times.
class BLocker {
public:
	BLocker();
	explicit BLocker(const char* name);
	virtual ~BLocker();

	bool Lock();
	void Unlock();
	bool IsLocked() const;
	int32 CountLocks() const;

private:
	BLocker(const BLocker&) = delete;
	BLocker& operator=(const BLocker&) = delete;

	pthread_mutex_t fMutex;
	pthread_t fOwner;
	int32 fCount;
};

#endif
