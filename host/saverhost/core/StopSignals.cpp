#include "core/StopSignals.h"

#include <atomic>
#include <csignal>

#include <sys/signalfd.h>
#include <unistd.h>

namespace saverhost {

namespace {

const int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// The stop signals are blocked in every thread and read from a descriptor
// instead of being handled: nothing runs at an odd moment, whichever thread
// the kernel picks, and the first one read is kept.
int gSignals = -1;
std::atomic<int> gNoted{0};
std::atomic<bool> gDisplayLost{false};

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
	gSignals = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
	if (gSignals < 0)
		pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

int StopSignal()
{
	const int noted = gNoted.load();
	if (noted != 0 || gSignals < 0)
		return noted;
	signalfd_siginfo info;
	if (read(gSignals, &info, sizeof(info)) == static_cast<ssize_t>(sizeof(info))) {
		int none = 0;
		gNoted.compare_exchange_strong(none, static_cast<int>(info.ssi_signo));
	}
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

void DieByNotedSignal()
{
	const int signal = StopSignal();
	if (signal == 0)
		return;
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

}  // namespace saverhost
