// SPDX-License-Identifier: MIT
#include "signals/StopSignals.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace saverhost {

namespace {

std::atomic<void (*)()> gLastWords{nullptr};


using Clock = std::chrono::steady_clock;

const int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
const auto kLongestHold = std::chrono::seconds(10);

// The stop signals are blocked in every thread and read from a descriptor
// by one thread of their own instead of being handled: nothing runs at an
// odd moment, and the first one read is kept.
int gSignals = -1;
std::atomic<bool> gWatched{false};
std::atomic<int> gNoted{0};
std::atomic<bool> gDisplayLost{false};
std::atomic<int> gHolds{0};
std::atomic<int> gEndOnLoss{0};

// What the signal's thread removes or cuts. Never destroyed: that thread may
// still look while the process exits.
struct Leftovers {
	std::mutex lock;
	std::vector<int> connections;
	std::vector<std::string> temporaries;
};

Leftovers& TheLeftovers()
{
	static Leftovers* leftovers = new Leftovers;
	return *leftovers;
}

void NoteSignal(int signal)
{
	int none = 0;
	gNoted.compare_exchange_strong(none, signal);
}

// A folder with the files in it, or a file.
void RemovePath(const std::string& path)
{
	if (unlink(path.c_str()) == 0 || errno != EISDIR)
		return;
	if (DIR* dir = opendir(path.c_str())) {
		while (struct dirent* entry = readdir(dir)) {
			const std::string name = entry->d_name;
			if (name != "." && name != "..")
				unlinkat(dirfd(dir), name.c_str(), 0);
		}
		closedir(dir);
	}
	rmdir(path.c_str());
}

void CutConnections()
{
	Leftovers& leftovers = TheLeftovers();
	std::lock_guard<std::mutex> hold(leftovers.lock);
	for (int fd : leftovers.connections)
		shutdown(fd, SHUT_RDWR);
}

// The signal's thread: notes the first stop signal, then gives whatever
// runs its bound.
void Watch()
{
	for (;;) {
		pollfd ready = {gSignals, POLLIN, 0};
		signalfd_siginfo info;
		if (poll(&ready, 1, -1) == 1 && read(gSignals, &info, sizeof(info)) == static_cast<ssize_t>(sizeof(info))) {
			NoteSignal(static_cast<int>(info.ssi_signo));
			break;
		}
	}
	const Clock::time_point noted = Clock::now();
	std::this_thread::sleep_until(noted + std::chrono::milliseconds(kCutConnectionsMs));
	CutConnections();
	std::this_thread::sleep_until(noted + std::chrono::milliseconds(kStopBoundMs));
	while (gHolds.load() > 0 && Clock::now() < noted + kLongestHold)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EndByNotedSignalNow();
}

}  // namespace

void InstallStopSignals()
{
	sigset_t set;
	sigemptyset(&set);
	for (int signal : kStopSignals) {
		struct sigaction current = {};
		if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
			sigaddset(&set, signal);
	}
	// Before any thread exists: every thread started later inherits the mask.
	if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
		return;
	gSignals = signalfd(-1, &set, SFD_CLOEXEC);
	if (gSignals < 0) {
		pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
		return;
	}
	TheLeftovers();
	try {
		std::thread(Watch).detach();
		gWatched = true;
	} catch (const std::system_error&) {
		// Without a thread to spare, whoever looks reads the signal.
		fcntl(gSignals, F_SETFL, O_NONBLOCK);
	}
}

int StopSignal()
{
	const int noted = gNoted.load();
	if (noted != 0 || gSignals < 0 || gWatched.load())
		return noted;
	signalfd_siginfo info;
	if (read(gSignals, &info, sizeof(info)) == static_cast<ssize_t>(sizeof(info)))
		NoteSignal(static_cast<int>(info.ssi_signo));
	return gNoted.load();
}

void NoteDisplayLost()
{
	gDisplayLost = true;
}

bool DisplayLost()
{
	return gDisplayLost.load();
}

bool StopRequested()
{
	return StopSignal() != 0 || DisplayLost();
}

EndOnDisplayLoss::EndOnDisplayLoss()
{
	gEndOnLoss++;
}

EndOnDisplayLoss::~EndOnDisplayLoss()
{
	gEndOnLoss--;
}

bool EndOnDisplayLossNow()
{
	return gEndOnLoss.load() > 0;
}

void SetLastWords(void (*words)())
{
	gLastWords.store(words);
}

void DieByNotedSignal()
{
	const int signal = StopSignal();
	if (signal == 0)
		return;
	if (void (*words)() = gLastWords.load())
		words();
	struct sigaction action = {};
	action.sa_handler = SIG_DFL;
	sigemptyset(&action.sa_mask);
	sigaction(signal, &action, nullptr);
	sigset_t set;
	sigemptyset(&set);
	sigaddset(&set, signal);
	pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
	raise(signal);
	// Only if the default action did not end the process.
	_exit(128 + signal);
}

void EndByNotedSignalNow()
{
	if (StopSignal() == 0)
		return;
	Leftovers& leftovers = TheLeftovers();
	// Held to the end: nothing is noted any more, nor forgotten half-way.
	leftovers.lock.lock();
	for (auto path = leftovers.temporaries.rbegin(); path != leftovers.temporaries.rend(); ++path)
		RemovePath(*path);
	DieByNotedSignal();
}

void WatchConnection(int fd)
{
	if (fd < 0)
		return;
	Leftovers& leftovers = TheLeftovers();
	std::lock_guard<std::mutex> hold(leftovers.lock);
	leftovers.connections.push_back(fd);
}

void ForgetConnection(int fd)
{
	Leftovers& leftovers = TheLeftovers();
	std::lock_guard<std::mutex> hold(leftovers.lock);
	auto found = std::find(leftovers.connections.begin(), leftovers.connections.end(), fd);
	if (found != leftovers.connections.end())
		leftovers.connections.erase(found);
}

void NoteTemporary(const std::string& path)
{
	Leftovers& leftovers = TheLeftovers();
	std::lock_guard<std::mutex> hold(leftovers.lock);
	leftovers.temporaries.push_back(path);
}

void ForgetTemporary(const std::string& path)
{
	Leftovers& leftovers = TheLeftovers();
	std::lock_guard<std::mutex> hold(leftovers.lock);
	auto found = std::find(leftovers.temporaries.begin(), leftovers.temporaries.end(), path);
	if (found != leftovers.temporaries.end())
		leftovers.temporaries.erase(found);
}

StopHold::StopHold()
{
	gHolds++;
}

StopHold::~StopHold()
{
	gHolds--;
}

}  // namespace saverhost
