// SPDX-License-Identifier: MIT
#include <Looper.h>

#include <AppDefs.h>
#include <Message.h>
#include <host/LooperSync.h>

#include <algorithm>

namespace {

// Whether loopers started from now on run on the caller's thread.
bool sOnCallerThread = false;
// Those that do, in the order they started; only the host's thread touches
// them.
std::vector<BLooper*> sCallerThreadLoopers;
bool sDelivering = false;

bool OnCallerThreadList(const BLooper* looper)
{
	return std::find(sCallerThreadLoopers.begin(), sCallerThreadLoopers.end(), looper)
		!= sCallerThreadLoopers.end();
}

}  // namespace

BLooper::BLooper(const char* name)
	: BHandler(name),
	  fCurrent(NULL),
	  fThread(),
	  fRunning(false),
	  fTerminating(false),
	  fOnCallerThread(false),
	  fDeliveries(0)
{
	AddHandler(this);
}

BLooper::~BLooper()
{
	std::lock_guard<std::mutex> guard(fQueueMutex);
	for (Envelope& envelope : fQueue) {
		delete envelope.message;
		// Nobody waits for a looper that is gone.
		if (envelope.reached != nullptr)
			envelope.reached->set_value();
	}
	fQueue.clear();
	for (BHandler* handler : fHandlers)
		handler->fLooper = NULL;
	fHandlers.clear();
	if (fOnCallerThread)
		std::erase(sCallerThreadLoopers, this);
}

pthread_t BLooper::Run()
{
	if (fRunning)
		return fThread;
	fRunning = true;
	if (sOnCallerThread) {
		fOnCallerThread = true;
		fThread = pthread_self();
		sCallerThreadLoopers.push_back(this);
		return fThread;
	}
	if (pthread_create(&fThread, NULL, _ThreadEntry, this) != 0)
		fRunning = false;
	return fThread;
}

// The looper whose thread is the calling one, if any.
static thread_local const BLooper* sThreadLooper = NULL;

void* BLooper::_ThreadEntry(void* looper)
{
	sThreadLooper = static_cast<BLooper*>(looper);
	static_cast<BLooper*>(looper)->_Loop();
	return NULL;
}

void BLooper::_Loop()
{
	for (;;) {
		{
			std::unique_lock<std::mutex> queue(fQueueMutex);
			fQueueReady.wait(queue, [this] { return !fQueue.empty(); });
			if (fQueue.front().reached != nullptr) {
				// A waiter waits for what was posted meanwhile too.
				Envelope marker = fQueue.front();
				fQueue.pop_front();
				if (fQueue.empty())
					marker.reached->set_value();
				else
					fQueue.push_back(marker);
				continue;
			}
		}
		if (!_DeliverFront())
			return;
	}
}

bool BLooper::_DeliverFront()
{
	// Take the looper lock before the message, so that a handler removed
	// meanwhile (always under the lock) is seen as gone.
	Lock();
	Envelope envelope;
	{
		std::lock_guard<std::mutex> queue(fQueueMutex);
		envelope = fQueue.front();
		fQueue.pop_front();
	}
	if (envelope.quit) {
		Unlock();
		return false;
	}
	BHandler* handler = envelope.handler != NULL ? envelope.handler : this;
	if (HasHandler(handler)) {
		BMessage* outer = fCurrent;
		fCurrent = envelope.message;
		fDeliveries++;
		DispatchMessage(envelope.message, handler);
		fDeliveries--;
		fCurrent = outer;
	}
	delete envelope.message;
	if (fTerminating && fDeliveries > 0) {
		// Quit while an outer delivery of this looper is still on the stack:
		// that one deletes it when it unwinds.
		Unlock();
		return false;
	}
	if (fTerminating) {
		// Quit() from a handler: nobody joins this thread.
		if (!fOnCallerThread)
			pthread_detach(pthread_self());
		while (fLock.CountLocks() > 0)
			fLock.Unlock();
		delete this;
		return false;
	}
	Unlock();
	return true;
}

namespace kits {

class LooperAccess {
public:
	// Delivers the queue of a looper on the caller's thread, as if on the
	// looper's own; false once the looper is gone.
	static bool DeliverQueued(BLooper* looper, int32* delivered = NULL)
	{
		const BLooper* outer = sThreadLooper;
		sThreadLooper = looper;
		bool alive = true;
		// A looper quit while one of its deliveries is on the stack takes no
		// more messages.
		while (!looper->fTerminating && looper->CountQueuedMessages() > 0) {
			if (delivered != NULL)
				(*delivered)++;
			if (!looper->_DeliverFront()) {
				alive = false;
				break;
			}
		}
		sThreadLooper = outer;
		return alive;
	}

	static bool Wait(BLooper* looper)
	{
		if (looper != NULL && looper->fRunning && looper->fOnCallerThread) {
			if (looper->IsLooperThread())
				return false;
			DeliverQueued(looper);
			return true;
		}
		if (looper == NULL || !looper->fRunning || looper->IsLooperThread()
			|| looper->fLock.IsLocked())
			return false;
		std::promise<void> reached;
		std::future<void> done = reached.get_future();
		BLooper::Envelope marker{NULL, NULL, false};
		marker.reached = &reached;
		looper->_Enqueue(marker);
		done.wait();
		return true;
	}
};

}  // namespace kits

void BLooper::Quit()
{
	if (fRunning && IsLooperThread()) {
		fTerminating = true;
		return;
	}
	if (fRunning && fOnCallerThread && fDeliveries > 0) {
		// A handler of another looper, nested in a delivery of this one:
		// the looper goes once that delivery unwinds, not under its feet.
		fTerminating = true;
		return;
	}
	if (fRunning && fOnCallerThread) {
		// What was posted before is delivered first, here; a handler that
		// quits the looper meanwhile deletes it.
		if (!kits::LooperAccess::DeliverQueued(this))
			return;
		while (fLock.CountLocks() > 0)
			fLock.Unlock();
		delete this;
		return;
	}
	if (fRunning) {
		_Enqueue(Envelope{NULL, NULL, true});
		// Let the thread deliver what was posted before: release our holds.
		while (fLock.CountLocks() > 0)
			fLock.Unlock();
		pthread_join(fThread, NULL);
	} else {
		while (fLock.CountLocks() > 0)
			fLock.Unlock();
	}
	delete this;
}

bool BLooper::QuitRequested()
{
	return true;
}

status_t BLooper::PostMessage(uint32 command)
{
	BMessage message(command);
	return PostMessage(&message);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler*)
{
	if (message == NULL)
		return B_BAD_VALUE;
	if (handler != NULL && handler->fLooper != this)
		return B_MISMATCHED_VALUES;
	BMessage* copy = new BMessage(*message);
	copy->SetTarget(handler);
	_Enqueue(Envelope{copy, handler, false});
	return B_OK;
}

namespace kits {

bool WaitForLooper(BLooper* looper)
{
	return LooperAccess::Wait(looper);
}

void RunLoopersOnCallerThread(bool onCallerThread)
{
	sOnCallerThread = onCallerThread;
}

int32 DeliverLooperMessages()
{
	if (sDelivering)
		return 0;
	sDelivering = true;
	int32 delivered = 0;
	for (bool more = true; more;) {
		more = false;
		const std::vector<BLooper*> loopers = sCallerThreadLoopers;
		for (BLooper* looper : loopers) {
			// A handler may have quit another looper meanwhile.
			if (!OnCallerThreadList(looper))
				continue;
			int32 before = delivered;
			LooperAccess::DeliverQueued(looper, &delivered);
			more = more || delivered > before;
		}
	}
	sDelivering = false;
	return delivered;
}

}  // namespace kits

void BLooper::_Enqueue(const Envelope& envelope)
{
	// Notify under the lock: a quit message may let the looper's thread
	// delete the looper, condition variable included, as soon as it runs.
	std::lock_guard<std::mutex> queue(fQueueMutex);
	fQueue.push_back(envelope);
	fQueueReady.notify_one();
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_QUIT_REQUESTED && handler == this) {
		if (QuitRequested())
			Quit();
		return;
	}
	handler->MessageReceived(message);
}

void BLooper::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

BMessage* BLooper::CurrentMessage() const
{
	return fCurrent;
}

void BLooper::AddHandler(BHandler* handler)
{
	if (handler == NULL || handler->fLooper != NULL)
		return;
	handler->fLooper = this;
	fHandlers.push_back(handler);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
	auto at = std::find(fHandlers.begin(), fHandlers.end(), handler);
	if (handler == NULL || handler == this || at == fHandlers.end())
		return false;
	fHandlers.erase(at);
	handler->fLooper = NULL;
	return true;
}

int32 BLooper::CountHandlers() const
{
	return static_cast<int32>(fHandlers.size());
}

BHandler* BLooper::HandlerAt(int32 index) const
{
	if (index < 0 || static_cast<size_t>(index) >= fHandlers.size())
		return NULL;
	return fHandlers[index];
}

bool BLooper::HasHandler(const BHandler* handler) const
{
	return std::find(fHandlers.begin(), fHandlers.end(), handler) != fHandlers.end();
}

bool BLooper::Lock()
{
	return fLock.Lock();
}

void BLooper::Unlock()
{
	fLock.Unlock();
}

bool BLooper::IsLocked() const
{
	return fLock.IsLocked();
}

pthread_t BLooper::Thread() const
{
	return fThread;
}

bool BLooper::IsRunning() const
{
	return fRunning;
}

bool BLooper::IsLooperThread() const
{
	return sThreadLooper == this;
}

int32 BLooper::CountQueuedMessages() const
{
	std::lock_guard<std::mutex> queue(fQueueMutex);
	return static_cast<int32>(fQueue.size());
}
