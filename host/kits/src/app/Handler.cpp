// SPDX-License-Identifier: MIT
#include <Handler.h>

// Stores a null name as empty, so Name never returns null, and counts each message that reaches
// the base MessageReceived, which otherwise ignores it.
BHandler::BHandler(const char* name) : fName(name ? name : ""), fLooper(NULL), fUnhandled(0) {}

BHandler::~BHandler() {}

void BHandler::MessageReceived(BMessage*)
{
	fUnhandled++;
}

BLooper* BHandler::Looper() const
{
	return fLooper;
}

void BHandler::SetName(const char* name)
{
	fName = name ? name : "";
}

const char* BHandler::Name() const
{
	return fName.c_str();
}

int32 BHandler::UnhandledCount() const
{
	return fUnhandled;
}
