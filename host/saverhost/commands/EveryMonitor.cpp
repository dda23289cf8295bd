// SPDX-License-Identifier: MIT
#include "commands/EveryMonitor.h"

#include "core/Failure.h"
#include "core/Quoting.h"
#include "signals/StopSignals.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>

namespace saverhost {

namespace {

using namespace std::chrono_literals;

// How long the others are given to stop before they are killed.
const auto kStopWait = 5s;

struct MonitorRun {
	pid_t pid = -1;
	std::string monitor;        // as --monitor names it
	std::optional<int> status;  // its wait status once it ended
	bool counted = false;       // it ended as its monitor went
};

// This program's file, by the path it was started from, so that the runs on
// the monitors are named saverhost in ps and top; /proc/self/exe where that
// path no longer holds it (replaced meanwhile, by an upgrade say).
std::string OwnProgram()
{
	char path[4096];
	const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return "/proc/self/exe";
	path[length] = '\0';
	struct stat named {}, running {};
	if (stat(path, &named) != 0 || stat("/proc/self/exe", &running) != 0 || named.st_dev != running.st_dev
		|| named.st_ino != running.st_ino)
		return "/proc/self/exe";
	return path;
}

pid_t Start(const std::vector<std::string>& words)
{
	const std::string program = OwnProgram();
	std::vector<std::string> copy = words;
	std::vector<char*> argv;
	for (std::string& word : copy)
		argv.push_back(word.data());
	argv.push_back(nullptr);
	const pid_t parent = getpid();
	const pid_t pid = fork();
	if (pid == 0) {
		// A run outlives no supervisor, however it ends.
		prctl(PR_SET_PDEATHSIG, SIGTERM);
		if (getppid() != parent)
			_exit(StatusOf(FailureKind::kSystem));
		execv(program.c_str(), argv.data());
		execv("/proc/self/exe", argv.data());
		_exit(127);
	}
	return pid;
}

void Reap(std::vector<MonitorRun>& runs)
{
	for (MonitorRun& run : runs) {
		int status = 0;
		if (!run.status && waitpid(run.pid, &status, WNOHANG) == run.pid)
			run.status = status;
	}
}

bool AllEnded(const std::vector<MonitorRun>& runs)
{
	for (const MonitorRun& run : runs) {
		if (!run.status)
			return false;
	}
	return true;
}

// Asks every run still going to stop with the signal, and kills those that
// have not after a while.
void EndAll(std::vector<MonitorRun>& runs, int signal)
{
	for (MonitorRun& run : runs) {
		if (!run.status)
			kill(run.pid, signal);
	}
	const auto deadline = std::chrono::steady_clock::now() + kStopWait;
	while (Reap(runs), !AllEnded(runs) && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(5ms);
	for (MonitorRun& run : runs) {
		if (!run.status) {
			kill(run.pid, SIGKILL);
			int status = 0;
			waitpid(run.pid, &status, 0);
			run.status = status;
		}
	}
}

}  // namespace

std::vector<std::string> OwnCommandLine()
{
	std::vector<std::string> words;
	const int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		FailSystem(std::string("cannot read this command's own line: ") + std::strerror(errno));
	std::string text;
	char buffer[4096];
	ssize_t got;
	while ((got = read(fd, buffer, sizeof(buffer))) > 0)
		text.append(buffer, size_t(got));
	close(fd);
	for (size_t at = 0; at < text.size();) {
		const size_t end = text.find('\0', at);
		words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
		at = end == std::string::npos ? text.size() : end + 1;
	}
	return words;
}

std::vector<std::string> MonitorCommandLine(std::vector<std::string> words, const std::string& monitor)
{
	// Before a "--" that ends the options, if there is one.
	auto end = words.begin() + 1;
	while (end != words.end() && *end != "--")
		++end;
	words.insert(end, {"--monitor", monitor});
	return words;
}

namespace {

// The runs, one a monitor, and what has become of them.
class MonitorRuns {
public:
	MonitorRuns(const std::vector<std::string>& words, const MonitorFollow* follow) : fWords(words), fFollow(follow) {}

	void StartOn(const std::string& monitor)
	{
		MonitorRun run;
		run.monitor = monitor;
		run.pid = Start(MonitorCommandLine(fWords, monitor));
		if (run.pid < 0) {
			const int cause = errno;
			EndAll(fRuns, SIGTERM);
			FailSystem("cannot start the run on monitor " + QuotedText(monitor) + ": " + std::strerror(cause));
		}
		fRuns.push_back(run);
	}

	// Runs for the monitors that came, and none for those that went.
	void Follow(bool settle)
	{
		if (fFollow == nullptr)
			return;
		try {
			if (!fFollow->changed(settle))
				return;
		} catch (const Failure&) {
			// The display went: the runs say so as they end.
			return;
		}
		fNames = fFollow->names();
		for (const std::string& name : fNames) {
			const bool running = std::any_of(fRuns.begin(), fRuns.end(),
				[&name](const MonitorRun& run) { return run.monitor == name && !run.status; });
			if (!running)
				StartOn(name);
		}
	}

	// The first run that ended of itself, not because its monitor went.
	std::optional<size_t> Ended()
	{
		Reap(fRuns);
		for (size_t i = 0; i < fRuns.size(); i++) {
			if (!fRuns[i].status || fRuns[i].counted)
				continue;
			if (fFollow != nullptr && !DisplayLost()) {
				// A run whose monitor went ends alone.
				Follow(true);
				if (std::find(fNames.begin(), fNames.end(), fRuns[i].monitor) == fNames.end()) {
					fRuns[i].counted = true;
					continue;
				}
			}
			return i;
		}
		return std::nullopt;
	}

	std::vector<MonitorRun>& Runs() { return fRuns; }
	void Named(const std::vector<std::string>& names) { fNames = names; }

private:
	const std::vector<std::string>& fWords;
	const MonitorFollow* fFollow;
	std::vector<MonitorRun> fRuns;
	std::vector<std::string> fNames;
};

}  // namespace

int RunOnEveryMonitor(const std::vector<std::string>& words, const std::vector<std::string>& monitors,
	const MonitorFollow* follow)
{
	MonitorRuns runs(words, follow);
	runs.Named(monitors);
	for (const std::string& monitor : monitors)
		runs.StartOn(monitor);
	std::optional<size_t> first;
	while (!first) {
		// A signal to the whole group reaches the runs too: it is the
		// signal that ended them, not their own end. A display that went
		// away ends each run, which says so.
		if (StopSignal() != 0) {
			EndAll(runs.Runs(), StopSignal());
			return kExitSuccess;
		}
		first = runs.Ended();
		if (!first) {
			if (!DisplayLost())
				runs.Follow(false);
			std::this_thread::sleep_for(10ms);
		}
	}
	EndAll(runs.Runs(), SIGTERM);
	const MonitorRun& ended = runs.Runs()[*first];
	const int status = *ended.status;
	const std::string which = "the run on monitor " + QuotedText(ended.monitor);
	if (WIFSIGNALED(status))
		FailSystem(which + " was killed by signal " + std::to_string(WTERMSIG(status)) + " ("
			+ strsignal(WTERMSIG(status)) + ")");
	if (WEXITSTATUS(status) == 127)
		FailSystem(which + " could not be started (" + QuotedName(words[0]) + " cannot run again)");
	return WEXITSTATUS(status);
}

}  // namespace saverhost
