#include "x11/ErrorTrap.h"

#include "core/StopSignals.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace saverhost {

namespace {

// The traps that live, oldest first, and the handler before the first one.
// Errors are handled on whichever thread reads the connection.
std::mutex gLock;
std::vector<ErrorTrap*> gTraps;
int (*gPrevious)(Display*, XErrorEvent*) = nullptr;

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
	if (gTraps.empty())
		gPrevious = XSetErrorHandler(Handle);
	gTraps.push_back(this);
}

ErrorTrap::~ErrorTrap()
{
	Sync(fDisplay);
	std::lock_guard<std::mutex> hold(gLock);
	gTraps.erase(std::find(gTraps.begin(), gTraps.end(), this));
	if (gTraps.empty())
		XSetErrorHandler(gPrevious);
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
		previous = gPrevious;
	}
	return previous != nullptr ? previous(display, event) : 0;
}

}  // namespace saverhost
