// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_CHILD_PROCESS_H
#define QK_TESTS_CHILD_PROCESS_H

// Programs the tests start: one beside the test (killed and reaped when it
// goes), or one run to its end with its output captured. Every wait has a
// timeout.

#include "TestFiles.h"

#include <sys/prctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qktest {

using namespace std::chrono_literals;

// The environment for a child: this one with the env entries set (an empty
// value removes the variable). The display variables are left out unless
// given, so that a test run on a desktop never shows or captures it.
inline std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& env)
{
	std::map<std::string, std::string> changes = {
		{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XSCREENSAVER_WINDOW", ""}};
	for (const auto& [name, value] : env)
		changes[name] = value;
	std::vector<std::string> environment;
	for (char** e = environ; *e != NULL; e++) {
		std::string entry = *e;
		std::string name = entry.substr(0, entry.find('='));
		if (changes.count(name) == 0)
			environment.push_back(entry);
	}
	for (const auto& [name, value] : changes) {
		if (!value.empty())
			environment.push_back(name + "=" + value);
	}
	return environment;
}

inline std::vector<char*> Pointers(std::vector<std::string>& strings)
{
	std::vector<char*> pointers;
	for (std::string& s : strings)
		pointers.push_back(s.data());
	pointers.push_back(NULL);
	return pointers;
}

// Where a child's standard output and error go: files, or (errFd >= 0) an
// open descriptor for standard error.
struct ChildOutput {
	std::string outPath = "/dev/null";
	std::string errPath = "/dev/null";
	int errFd = -1;
};

// A program running beside the test, in folder cwd (when given), in
// ChildEnvironment(env); argv[0] is looked up in PATH when it has no slash.
// It starts with the ignored signals ignored, as under nohup, and never
// dumps core.
class BackgroundProcess {
public:
	BackgroundProcess(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
		const ChildOutput& output, const std::string& cwd = "", const std::vector<int>& ignored = {})
	{
		std::vector<std::string> environment = ChildEnvironment(env);
		std::vector<char*> envp = Pointers(environment);
		std::vector<char*> args = Pointers(argv);
		fPid = fork();
		if (fPid == 0) {
			// A test that dies takes what it started with it.
			prctl(PR_SET_PDEATHSIG, SIGKILL);
			int out = open(output.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
			int err = output.errFd >= 0 ? output.errFd
										: open(output.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
			if (out < 0 || err < 0 || (!cwd.empty() && chdir(cwd.c_str()) != 0))
				_exit(127);
			dup2(out, STDOUT_FILENO);
			dup2(err, STDERR_FILENO);
			for (int number : ignored)
				signal(number, SIG_IGN);
			rlimit noCore = {0, 0};
			setrlimit(RLIMIT_CORE, &noCore);
			execvpe(args[0], args.data(), envp.data());
			_exit(127);
		}
	}
	BackgroundProcess(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
		const std::string& outPath, const std::string& errPath, const std::vector<int>& ignored = {})
		: BackgroundProcess(std::move(argv), env, ChildOutput{outPath, errPath, -1}, "", ignored)
	{
	}

	~BackgroundProcess()
	{
		if (fPid > 0 && !fStatus) {
			kill(fPid, SIGKILL);
			waitpid(fPid, NULL, 0);
		}
	}

	BackgroundProcess(const BackgroundProcess&) = delete;
	BackgroundProcess& operator=(const BackgroundProcess&) = delete;

	bool Running()
	{
		Poll();
		return fPid > 0 && !fStatus;
	}

	// Its exit status once it ended within the timeout (-1: killed by a
	// signal); nothing when it is still running.
	std::optional<int> WaitExit(std::chrono::milliseconds timeout)
	{
		auto deadline = std::chrono::steady_clock::now() + timeout;
		while (Running() && std::chrono::steady_clock::now() < deadline)
			std::this_thread::sleep_for(5ms);
		return fStatus;
	}

	void Signal(int number)
	{
		if (Running())
			kill(fPid, number);
	}

	pid_t Pid() const { return fPid; }

	// The signal that ended it, 0 when it exited or still runs.
	int KilledBy()
	{
		Poll();
		return fKilledBy;
	}

private:
	void Poll()
	{
		if (fPid <= 0 || fStatus)
			return;
		int status = 0;
		if (waitpid(fPid, &status, WNOHANG) == fPid) {
			fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
			fKilledBy = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
		}
	}

	pid_t fPid = -1;
	std::optional<int> fStatus;
	int fKilledBy = 0;
};

struct ProcessResult {
	int status = -1;  // exit status, or -1 when it did not exit normally in time
	std::string out;
	std::string err;
};

// Runs program with args in folder cwd, in ChildEnvironment(env), to its end
// or the timeout (then it is killed). Standard output and error are
// captured; with errOnTerminal standard error is a terminal, as for a user
// at one.
inline ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
	const std::string& cwd, const std::map<std::string, std::string>& env = {},
	bool errOnTerminal = false, std::chrono::milliseconds timeout = 300s)
{
	ProcessResult result;
	ChildOutput output;
	output.outPath = cwd + "/.qk-test-stdout";
	output.errPath = cwd + "/.qk-test-stderr";
	int terminal = -1;
	if (errOnTerminal && openpty(&terminal, &output.errFd, NULL, NULL, NULL) != 0) {
		ADD_FAILURE() << "cannot open a terminal: " << std::strerror(errno);
		return result;
	}
	std::vector<std::string> argv = {program};
	argv.insert(argv.end(), args.begin(), args.end());
	auto deadline = std::chrono::steady_clock::now() + timeout;
	{
		BackgroundProcess child(argv, env, output, cwd);
		if (errOnTerminal) {
			// Read as it comes, so that a full terminal never stops the
			// child; the read fails once the child has closed its side.
			close(output.errFd);
			char buffer[4096];
			while (std::chrono::steady_clock::now() < deadline) {
				pollfd fd = {terminal, POLLIN, 0};
				if (poll(&fd, 1, 100) <= 0)
					continue;
				ssize_t n = read(terminal, buffer, sizeof(buffer));
				if (n <= 0)
					break;
				result.err.append(buffer, size_t(n));
			}
			close(terminal);
		}
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
			deadline - std::chrono::steady_clock::now());
		std::optional<int> status = child.WaitExit(std::max(left, 0ms));
		if (status)
			result.status = *status;
		else
			ADD_FAILURE() << program << " did not end within " << timeout.count() << " ms";
	}
	result.out = ReadAll(output.outPath);
	if (!errOnTerminal)
		result.err = ReadAll(output.errPath);
	std::remove(output.outPath.c_str());
	std::remove(output.errPath.c_str());
	return result;
}

}  // namespace qktest

#endif
