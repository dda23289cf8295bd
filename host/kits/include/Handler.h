// SPDX-License-Identifier: MIT
#ifndef _HANDLER_H
#define _HANDLER_H

#include <SupportDefs.h>

#include <string>

class BLooper;
class BMessage;

// Something that can receive messages; it belongs to at most one looper,
// whose thread delivers them.
class BHandler {
public:
	explicit BHandler(const char* name = NULL);
	virtual ~BHandler();

	// The end of the chain: a message nobody understood is counted and
	// dropped.
	virtual void MessageReceived(BMessage* message);

	BLooper* Looper() const;
	void SetName(const char* name);
	const char* Name() const;

	// How many messages reached this handler's base MessageReceived.
	int32 UnhandledCount() const;

private:
	friend class BLooper;

	std::string fName;
	BLooper* fLooper;
	int32 fUnhandled;
};

#endif
