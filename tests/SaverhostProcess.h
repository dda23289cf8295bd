// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_SAVERHOST_PROCESS_H
#define QK_TESTS_SAVERHOST_PROCESS_H

// Running the built saverhost as a user would, in a scratch folder of its own.

#include "ChildProcess.h"
#include "image_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qktest {

// Every name in a folder, sorted.
inline std::vector<std::string> NamesIn(const std::string& folder)
{
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(folder))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}

// A home folder for a hack that a test runs, whose ~/.xscreensaver lets it
// grab the desktop (xscreensaver's choice for image hacks), so that no run
// depends on the user's own settings.
inline std::string GrabbingHome(const ScratchFolder& scratch)
{
	const std::string home = scratch / "home";
	std::filesystem::create_directories(home);
	WriteAll(home + "/.xscreensaver", "grabDesktopImages: True\nchooseRandomImages: False\n");
	return home;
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
