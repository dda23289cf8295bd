// SPDX-License-Identifier: MIT
#ifndef _INVOKER_H
#define _INVOKER_H

#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;

// Sends copies of a message to a target: a handler in a looper, or a
// looper itself. The invoker owns its message.
class BInvoker {
public:
	BInvoker();
	BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = NULL);
	virtual ~BInvoker();

	virtual status_t SetMessage(BMessage* message);
	BMessage* Message() const;
	uint32 Command() const;

	// A handler must already belong to a looper (B_BAD_HANDLER otherwise),
	// and to the looper given if one is (B_MISMATCHED_VALUES otherwise); a
	// looper alone is its own target; both NULL, or a failed call, leave
	// no target.
	virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = NULL);
	bool IsTargetLocal() const;
	BHandler* Target(BLooper** looper = NULL) const;

	// Posts a copy of message (the invoker's own when NULL) to the target.
	virtual status_t Invoke(BMessage* message = NULL);

private:
	BInvoker(const BInvoker&) = delete;
	BInvoker& operator=(const BInvoker&) = delete;

	BMessage* fMessage;
	BHandler* fHandler;
	BLooper* fLooper;
};

#endif
