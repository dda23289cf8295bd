// SPDX-License-Identifier: MIT
#include "commands/EveryMonitor.h"

#include "core/Failure.h"
#include "core/Quoting.h"
#include "signals/StopSignals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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
	std::optional<int> status;  // its wait status once it ended
};

// The path of this very program, so that its runs show in ps and top by its
// name; /proc/self/exe (shown as "exe") where the file there is no longer it.
std::string OwnProgram()
{
	char buffer[PATH_MAX];
	const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
	struct stat running, named;
	if (length <= 0 || stat("/proc/self/exe", &running) != 0)
		return "/proc/self/exe";
	const std::string path(buffer, size_t(length));
	if (stat(path.c_str(), &named) != 0 || named.st_dev != running.st_dev || named.st_ino != running.st_ino)
		return "/proc/self/exe";
	return path;
}

pid_t Start(const std::string& program, const std::vector<std::string>& words)
{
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

std::vector<std::string> MonitorCommandLine(std::vector<std::string> words, size_t monitor)
{
	// Before a "--" that ends the options, if there is one.
	auto end = words.begin() + 1;
	while (end != words.end() && *end != "--")
		++end;
	words.insert(end, {"--monitor", std::to_string(monitor)});
	return words;
}

int RunOnEveryMonitor(const std::vector<std::string>& words, size_t monitors)
{
	std::vector<MonitorRun> runs;
	const std::string program = OwnProgram();
	for (size_t i = 0; i < monitors; i++) {
		MonitorRun run;
		run.pid = Start(program, MonitorCommandLine(words, i));
		if (run.pid < 0) {
			const int cause = errno;
			EndAll(runs, SIGTERM);
			FailSystem(std::string("cannot start the run on monitor ") + std::to_string(i) + ": "
				+ std::strerror(cause));
		}
		runs.push_back(run);
	}
	std::optional<size_t> first;
	while (!first) {
		Reap(runs);
		// A signal to the whole group reaches the runs too: it is the
		// signal that ended them, not their own end.
		if (StopRequested()) {
			EndAll(runs, StopSignal() != 0 ? StopSignal() : SIGTERM);
			return kExitSuccess;
		}
		for (size_t i = 0; i < runs.size() && !first; i++) {
			if (runs[i].status)
				first = i;
		}
		if (!first)
			std::this_thread::sleep_for(10ms);
	}
	EndAll(runs, SIGTERM);
	const int status = *runs[*first].status;
	const std::string which = "the run on monitor " + std::to_string(*first);
	if (WIFSIGNALED(status))
		FailSystem(which + " was killed by signal " + std::to_string(WTERMSIG(status)) + " ("
			+ strsignal(WTERMSIG(status)) + ")");
	if (WEXITSTATUS(status) == 127)
		FailSystem(which + " could not be started (" + QuotedName(words[0]) + " cannot run again)");
	return WEXITSTATUS(status);
}

}  // namespace saverhost
