#include "core/StopSignals.h"

#include <atomic>
#include <csignal>

#include <unistd.h>

namespace saverhost {

namespace {

const int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// Lock-free, so that the handler may set it.
std::atomic<int> gNoted{0};
std::atomic<bool> gDisplayLost{false};
static_assert(std::atomic<int>::is_always_lock_free);

void Note(int signal)
{
	int none = 0;
	gNoted.compare_exchange_strong(none, signal);
}

}  // namespace

void InstallStopSignals()
{
	for (int signal : kStopSignals) {
		struct sigaction previous = {};
		if (sigaction(signal, NULL, &previous) != 0 || previous.sa_handler == SIG_IGN)
			continue;
		struct sigaction action = {};
		action.sa_handler = Note;
		sigemptyset(&action.sa_mask);
		for (int other : kStopSignals)
			sigaddset(&action.sa_mask, other);
		// Reads and writes go on; the loops look at the note often enough.
		action.sa_flags = SA_RESTART;
		sigaction(signal, &action, NULL);
	}
}

int StopSignal()
{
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
	sigaction(signal, &action, NULL);
	sigset_t set;
	sigemptyset(&set);
	sigaddset(&set, signal);
	sigprocmask(SIG_UNBLOCK, &set, NULL);
	raise(signal);
	// Only if the default action did not end the process.
	_exit(128 + signal);
}

}  // namespace saverhost
