// SPDX-License-Identifier: MIT
// Before Xlib, whose Status macro would clash with Failure::Status.
#include "core/Failure.h"
#include "core/Quoting.h"

#include "x11/DisplayConnection.h"

#include "core/Environment.h"
#include "signals/StopSignals.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace saverhost {

namespace {

// A display's name as the messages quote it.
std::string Quoted(const std::string& name)
{
	return DoubleQuoted(name);
}

std::string gName;
Display* gDisplay = nullptr;
bool gOpened = false;
std::atomic<bool> gLossReported{false};

std::string LossLine()
{
	return "lost the connection to display " + Quoted(gName) + " (the X server went away)";
}

// Xlib's default error exit ends the process from inside the library when a
// connection we do not watch breaks; this keeps that to our one line.
void ReportLossAtExit()
{
	if (DisplayLost() && !gLossReported.exchange(true))
		SayLine(LossLine());
}

// The connections watched (WatchDisplay): their loss ends the run through its
// ordinary path.
std::mutex gWatchedLock;
std::vector<Display*> gWatched;

bool Watched(Display* display)
{
	std::lock_guard<std::mutex> hold(gWatchedLock);
	return std::find(gWatched.begin(), gWatched.end(), display) != gWatched.end();
}

// The process's end where the ordinary path will not be reached.
[[noreturn]] void EndForLoss()
{
	EndByNotedSignalNow();
	ReportLossAtExit();
	std::fflush(stderr);
	std::_Exit(StatusOf(FailureKind::kDisplay));
}

int NoteIoError(Display* display)
{
	NoteDisplayLost();
	// Xlib ends the process once this returns, with status 1, unless the
	// connection goes on (a watched one): end it here, by a stop that cut the
	// connection, else as the display's loss (SDL's own connection, lost
	// while SDL opens it).
	if (!QK_HAVE_X_IO_ERROR_EXIT_HANDLER || !Watched(display))
		EndForLoss();
	return 0;
}

#if QK_HAVE_X_IO_ERROR_EXIT_HANDLER
// Returning lets the Xlib call that met the error return; later calls on the
// connection fail at once, and the frame loop ends the run. Inside a
// library's own wait for the server it would spin for ever instead.
void KeepGoing(Display*, void*)
{
	NoteDisplayLost();
	if (EndOnDisplayLossNow())
		EndForLoss();
}
#endif

// A handler, not SIG_IGN, so that a program saverhost starts gets the
// default back.
void BrokenPipe(int) {}

// The connections whose server went away: closing one runs the extensions'
// close hooks on a dead connection, where libXext 1.3 frees its record of
// the display twice. The process ends soon with the display's status; kept
// here, they are not lost memory either.
std::mutex gLostLock;
std::vector<Display*> gLostConnections;

// What a connection attempt left, shared with a thread that may outlive the
// wait.
struct OpenAttempt {
	std::mutex lock;
	std::condition_variable done;
	bool finished = false;
	Display* display = nullptr;
};

// Null when the display could not be opened; *answered false when it did
// not answer in time.
Display* OpenX(const std::string& name, bool* answered)
{
	auto attempt = std::make_shared<OpenAttempt>();
	std::thread([attempt, name]() {
		Display* display = XOpenDisplay(name.c_str());
		std::lock_guard<std::mutex> hold(attempt->lock);
		attempt->display = display;
		attempt->finished = true;
		attempt->done.notify_all();
	}).detach();
	std::unique_lock<std::mutex> hold(attempt->lock);
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kDisplayOpenSeconds);
	// A stop signal need not wait for the whole bound.
	while (!attempt->finished && !StopRequested() && std::chrono::steady_clock::now() < deadline)
		attempt->done.wait_for(hold, std::chrono::milliseconds(50));
	*answered = attempt->finished;
	return attempt->finished ? attempt->display : nullptr;
}

}  // namespace

void KeepBrokenConnectionsFromKilling()
{
	static const bool installed = [] {
		struct sigaction action = {};
		action.sa_handler = BrokenPipe;
		action.sa_flags = SA_RESTART;
		sigemptyset(&action.sa_mask);
		return sigaction(SIGPIPE, &action, nullptr) == 0;
	}();
	(void)installed;
}

Display* RequireDisplay()
{
	if (gOpened)
		return gDisplay;
	KeepBrokenConnectionsFromKilling();
	const std::string x = EnvValue("DISPLAY");
	gName = x;
	static const bool handlersSet = [] {
		XSetIOErrorHandler(NoteIoError);
		return std::atexit(ReportLossAtExit) == 0;
	}();
	(void)handlersSet;
	bool answered = false;
	gDisplay = OpenX(x, &answered);
	if (!answered) {
		// The attempt's thread is still inside Xlib, and the clean-up of
		// exit would pull the libraries' data from under it. Nothing exists
		// yet that needs cleaning up.
		DieByNotedSignal();
		SayLine("cannot open display " + Quoted(x));
		std::fflush(stderr);
		std::_Exit(StatusOf(FailureKind::kDisplay));
	}
	if (gDisplay == nullptr)
		FailDisplay("cannot open display " + Quoted(x));
	WatchDisplay(gDisplay);
	gOpened = true;
	return gDisplay;
}

void WatchDisplay(Display* display, bool cutOnStop)
{
	if (display == nullptr)
		return;
	{
		std::lock_guard<std::mutex> hold(gWatchedLock);
		gWatched.push_back(display);
	}
	if (cutOnStop)
		WatchConnection(ConnectionNumber(display));
#if QK_HAVE_X_IO_ERROR_EXIT_HANDLER
	XSetIOErrorExitHandler(display, KeepGoing, nullptr);
#endif
}

void ForgetDisplay(Display* display)
{
	if (display == nullptr)
		return;
	ForgetConnection(ConnectionNumber(display));
	std::lock_guard<std::mutex> hold(gWatchedLock);
	gWatched.erase(std::remove(gWatched.begin(), gWatched.end(), display), gWatched.end());
}

void ForgetClosedDisplay(Display* display)
{
	std::lock_guard<std::mutex> hold(gWatchedLock);
	gWatched.erase(std::remove(gWatched.begin(), gWatched.end(), display), gWatched.end());
}

void CloseOwnConnection(Display** display)
{
	ForgetDisplay(*display);
	if (*display != nullptr && DisplayLost()) {
		std::lock_guard<std::mutex> hold(gLostLock);
		gLostConnections.push_back(*display);
	} else if (*display != nullptr) {
		XCloseDisplay(*display);
	}
	*display = nullptr;
}

void FailDisplayLost()
{
	FailDisplay(X11LossLine());
}

std::string X11LossLine()
{
	gLossReported = true;
	return LossLine();
}

}  // namespace saverhost
