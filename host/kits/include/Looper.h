// SPDX-License-Identifier: MIT
#ifndef _LOOPER_H
#define _LOOPER_H

#include <Handler.h>
#include <Locker.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <pthread.h>
#include <vector>

class BMessage;

namespace kits { class LooperAccess; }

// A thread with a message queue. Each message is delivered on the looper's
// own thread, with the looper locked, to the handler it was posted for (the
// looper itself when none was named). A message for a handler that has left
// the looper by then is dropped.
class BLooper : public BHandler {
public:
	explicit BLooper(const char* name = NULL);
	virtual ~BLooper();

	// Starts the thread; once only. A looper started while the host runs
	// loopers on its own thread gets none (see host/LooperSync.h).
	virtual pthread_t Run();
	// Called with the looper locked. From the looper's own thread the loop
	// ends after the current message and the looper deletes itself; from
	// another thread, the messages already posted are delivered first, then
	// the thread ends and the looper is deleted before Quit returns.
	virtual void Quit();
	virtual bool QuitRequested();

	status_t PostMessage(uint32 command);
	status_t PostMessage(BMessage* message, BHandler* handler = NULL,
		BHandler* replyTo = NULL);

	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	virtual void MessageReceived(BMessage* message);
	BMessage* CurrentMessage() const;

	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);
	int32 CountHandlers() const;
	BHandler* HandlerAt(int32 index) const;
	bool HasHandler(const BHandler* handler) const;

	bool Lock();
	void Unlock();
	bool LockLooper() { return Lock(); }
	void UnlockLooper() { Unlock(); }
	bool IsLocked() const;
	pthread_t Thread() const;
	bool IsRunning() const;
	// Whether the calling thread is the looper's own.
	bool IsLooperThread() const;
	int32 CountQueuedMessages() const;

private:
	friend class kits::LooperAccess;

	struct Envelope {
		BMessage* message;
		BHandler* handler;
		bool quit;
		// Set when the loop gets this far (see host/LooperSync.h).
		std::promise<void>* reached = nullptr;
	};

	BLooper(const BLooper&) = delete;
	BLooper& operator=(const BLooper&) = delete;

	static void* _ThreadEntry(void* looper);
	void _Loop();
	// Delivers the message at the front of the queue under the looper's
	// lock. False when the looper is gone or its loop must end.
	bool _DeliverFront();
	void _Enqueue(const Envelope& envelope);

	BLocker fLock;
	mutable std::mutex fQueueMutex;
	std::condition_variable fQueueReady;
	std::deque<Envelope> fQueue;
	std::vector<BHandler*> fHandlers;
	BMessage* fCurrent;
	pthread_t fThread;
	bool fRunning;
	bool fTerminating;
	// Run without a thread: the host delivers the messages on its own
	// (see host/LooperSync.h).
	bool fOnCallerThread;
	// How many deliveries of this looper are under way on the stack (more
	// than one when a handler delivers nested messages, on the caller's
	// thread); a Quit() meanwhile leaves the deletion to the outermost.
	int32 fDeliveries;
};

#endif
