#ifndef QK_TESTS_SAVERHOST_PROCESS_H
#define QK_TESTS_SAVERHOST_PROCESS_H

// Running the built saverhost as a user would, in a scratch folder of its own.

#include "image_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qktest {

struct ProcessResult {
	int status = -1;  // exit status, or -1 when it did not exit normally
	std::string out;
	std::string err;
};

// Every name in a folder, sorted.
inline std::vector<std::string> NamesIn(const std::string& folder)
{
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(folder))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}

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

// Runs program with args in folder cwd, in ChildEnvironment(env). Standard
// output and error are captured; with errOnTerminal standard error is a
// terminal, as for a user at one.
inline ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
	const std::string& cwd, const std::map<std::string, std::string>& env = {}, bool errOnTerminal = false)
{
	ProcessResult result;
	std::string outPath = cwd + "/.saverhost-test-stdout";
	std::string errPath = cwd + "/.saverhost-test-stderr";

	std::vector<std::string> environment = ChildEnvironment(env);
	std::vector<char*> envp = Pointers(environment);

	std::vector<std::string> argvStrings = {program};
	argvStrings.insert(argvStrings.end(), args.begin(), args.end());
	std::vector<char*> argv = Pointers(argvStrings);

	int terminal = -1, terminalSide = -1;
	if (errOnTerminal && openpty(&terminal, &terminalSide, NULL, NULL, NULL) != 0) {
		ADD_FAILURE() << "cannot open a terminal: " << std::strerror(errno);
		return result;
	}
	pid_t pid = fork();
	if (pid == 0) {
		int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		int err = errOnTerminal ? terminalSide : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		if (out < 0 || err < 0 || chdir(cwd.c_str()) != 0)
			_exit(127);
		dup2(out, STDOUT_FILENO);
		dup2(err, STDERR_FILENO);
		execve(argv[0], argv.data(), envp.data());
		_exit(127);
	}
	if (errOnTerminal) {
		// Read as it comes, so that a full terminal never stops the child;
		// the read fails once the child has closed its side.
		close(terminalSide);
		char buffer[4096];
		for (ssize_t n; (n = read(terminal, buffer, sizeof(buffer))) > 0;)
			result.err.append(buffer, size_t(n));
		close(terminal);
	}
	int status = 0;
	if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
		result.status = WEXITSTATUS(status);
	result.out = ReadAll(outPath);
	if (!errOnTerminal)
		result.err = ReadAll(errPath);
	std::remove(outPath.c_str());
	std::remove(errPath.c_str());
	return result;
}

inline ProcessResult RunSaverhost(const std::vector<std::string>& args, const std::string& cwd,
	const std::map<std::string, std::string>& env = {}, bool errOnTerminal = false)
{
	return RunProgram(SAVERHOST_PATH, args, cwd, env, errOnTerminal);
}

// An error as saverhost reports one: a single line starting "saverhost:".
inline ::testing::AssertionResult IsOneSaverhostLine(const std::string& err)
{
	if (err.rfind("saverhost: ", 0) != 0)
		return ::testing::AssertionFailure() << "does not start with \"saverhost: \": " << err;
	if (err.empty() || err.back() != '\n' || err.find('\n') != err.size() - 1)
		return ::testing::AssertionFailure() << "is not exactly one line: " << err;
	return ::testing::AssertionSuccess();
}

}  // namespace qktest

#endif
