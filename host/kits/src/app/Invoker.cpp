// SPDX-License-Identifier: MIT
#include <Invoker.h>

#include <Looper.h>
#include <Message.h>

// Posts a stored or passed message to a handler through the looper that owns it. SetTarget() must
// have succeeded first; Invoke() then hands the message to PostMessage(), which queues a copy, so
// the caller or the invoker keeps the original. The invoker owns its stored message but not its
// targets.
BInvoker::BInvoker() : fMessage(NULL), fHandler(NULL), fLooper(NULL) {}

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper)
	: fMessage(message), fHandler(NULL), fLooper(NULL)
{
	SetTarget(handler, looper);
}

BInvoker::~BInvoker()
{
	delete fMessage;
}

status_t BInvoker::SetMessage(BMessage* message)
{
	// Setting the same message again must not delete it.
	if (message != fMessage) {
		delete fMessage;
		fMessage = message;
	}
	return B_OK;
}

BMessage* BInvoker::Message() const
{
	return fMessage;
}

uint32 BInvoker::Command() const
{
	return fMessage != NULL ? fMessage->what : 0;
}

status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper)
{
	// Cleared first, so a rejected handler leaves no target rather than the old one.
	fHandler = NULL;
	fLooper = NULL;
	if (handler != NULL) {
		BLooper* owner = handler->Looper();
		if (owner == NULL)
			return B_BAD_HANDLER;
		if (looper != NULL && looper != owner)
			return B_MISMATCHED_VALUES;
		fHandler = const_cast<BHandler*>(handler);
		fLooper = owner;
	} else if (looper != NULL) {
		fLooper = const_cast<BLooper*>(looper);
		fHandler = fLooper;
	}
	return B_OK;
}

bool BInvoker::IsTargetLocal() const
{
	return fLooper != NULL;
}

BHandler* BInvoker::Target(BLooper** looper) const
{
	if (looper != NULL)
		*looper = fLooper;
	return fHandler;
}

status_t BInvoker::Invoke(BMessage* message)
{
	BMessage* send = message != NULL ? message : fMessage;
	if (send == NULL)
		return B_BAD_VALUE;
	if (fLooper == NULL)
		return B_BAD_PORT_ID;
	return fLooper->PostMessage(send, fHandler);
}
