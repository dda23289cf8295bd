// SPDX-License-Identifier: MIT
#include "x11/ErrorTrap.h"

#include "signals/StopSignals.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace saverhost {

namespace {

// The traps that live, oldest first, the connections watched for a window
// that went, and the handler before ours, which is installed while there is
// either. Errors are handled on whichever thread reads the connection.
std::mutex gLock;
std::vector<ErrorTrap*> gTraps;
std::vector<Display*> gWindowConnections;
std::atomic<bool> gWindowErrorSeen{false};
int (*gPrevious)(Display*, XErrorEvent*) = nullptr;

// With gLock held, before the first trap or watched connection.
void InstallHandler(int (*handler)(Display*, XErrorEvent*))
{
	if (gTraps.empty() && gWindowConnections.empty())
		gPrevious = XSetErrorHandler(handler);
}

// With gLock held, after the last one went.
void RestoreHandler()
{
	if (gTraps.empty() && gWindowConnections.empty())
		XSetErrorHandler(gPrevious);
}

void Sync(Display* display)
{
	if (!DisplayLost())
		XSync(display, False);
}

}  // namespace

ErrorTrap::ErrorTrap(Display* display) : fDisplay(display)
{
	Sync(fDisplay);
	std::lock_guard<std::mutex> hold(gLock);
	InstallHandler(Handle);
	gTraps.push_back(this);
}

ErrorTrap::~ErrorTrap()
{
	Sync(fDisplay);
	std::lock_guard<std::mutex> hold(gLock);
	gTraps.erase(std::find(gTraps.begin(), gTraps.end(), this));
	RestoreHandler();
}

bool ErrorTrap::Caught()
{
	Sync(fDisplay);
	return fCode != 0;
}

int ErrorTrap::Handle(Display* display, XErrorEvent* event)
{
	int (*previous)(Display*, XErrorEvent*) = nullptr;
	{
		std::lock_guard<std::mutex> hold(gLock);
		for (auto trap = gTraps.rbegin(); trap != gTraps.rend(); ++trap) {
			if ((*trap)->fDisplay != display)
				continue;
			if ((*trap)->fCode == 0)
				(*trap)->fCode = event->error_code;
			return 0;
		}
		if ((event->error_code == BadWindow || event->error_code == BadDrawable)
			&& std::find(gWindowConnections.begin(), gWindowConnections.end(), display) != gWindowConnections.end()) {
			gWindowErrorSeen = true;
			return 0;
		}
		previous = gPrevious;
	}
	return previous != nullptr ? previous(display, event) : 0;
}

void WatchWindowErrors(Display* display)
{
	std::lock_guard<std::mutex> hold(gLock);
	InstallHandler(ErrorTrap::Handle);
	gWindowConnections.push_back(display);
}

void ForgetWindowErrors(Display* display)
{
	std::lock_guard<std::mutex> hold(gLock);
	auto found = std::find(gWindowConnections.begin(), gWindowConnections.end(), display);
	if (found == gWindowConnections.end())
		return;
	gWindowConnections.erase(found);
	RestoreHandler();
}

bool WindowErrorSeen()
{
	return gWindowErrorSeen.load();
}

}  // namespace saverhost
