// SPDX-License-Identifier: MIT
// The build's options are named QK_*: a configure given an option by its old
// name stops, saying the new one, rather than building without what was
// asked for (a CI whose warnings would no longer be errors); an older build
// folder that holds the old name at its default configures again.

#include "SaverhostProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct RenamedOption {
	const char* given;
	const char* says;
};

qktest::ProcessResult Configure(const qktest::ScratchFolder& tree, const std::vector<std::string>& extra)
{
	std::vector<std::string> args = {"-S", QK_SOURCE_DIR, "-B", tree / "build", "-DQK_BUILD_TESTS=OFF",
		"-DQK_BUILD_BENCH=OFF"};
	args.insert(args.end(), extra.begin(), extra.end());
	return qktest::RunProgram(QK_CMAKE_COMMAND, args, tree.Path());
}

// CMake wraps a message's words onto indented lines.
std::string OneLine(const std::string& text)
{
	std::string line;
	for (char c : text) {
		const bool space = c == ' ' || c == '\n';
		if (!space || (!line.empty() && line.back() != ' '))
			line += space ? ' ' : c;
	}
	return line;
}

TEST(BuildOptions, AnOldNameStopsTheConfigureSayingTheNewOne)
{
	const RenamedOption cases[] = {
		{"-DQUAVER_WERROR=ON", "QUAVER_WERROR is now QK_WERROR: configure with -DQK_WERROR=ON -UQUAVER_WERROR"},
		{"-DQUAVER_HACKDIR=games", "QUAVER_HACKDIR is now QK_HACKDIR: configure with -DQK_HACKDIR=games -UQUAVER_HACKDIR"},
	};
	for (const RenamedOption& c : cases) {
		SCOPED_TRACE(c.given);
		qktest::ScratchFolder tree;
		const qktest::ProcessResult configured = Configure(tree, {c.given});
		EXPECT_NE(configured.status, 0) << configured.out;
		EXPECT_NE(OneLine(configured.err).find(c.says), std::string::npos) << configured.err;
	}
}

TEST(BuildOptions, AnOldNameAtItsDefaultInAnOlderCacheIsDropped)
{
	qktest::ScratchFolder tree;
	const qktest::ProcessResult configured = Configure(tree, {"-DQUAVER_WERROR=OFF", "-DQUAVER_HACKDIR=bin"});
	ASSERT_EQ(configured.status, 0) << configured.err;
	const std::string cache = qktest::ReadAll(tree / "build/CMakeCache.txt");
	EXPECT_EQ(cache.find("QUAVER_"), std::string::npos);
	EXPECT_NE(cache.find("QK_HACKDIR:STRING=bin\n"), std::string::npos);
}

}  // namespace
