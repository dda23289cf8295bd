// SPDX-License-Identifier: MIT
// The Debian package's file times, as cpack's start-up script sets them:
// the caller's SOURCE_DATE_EPOCH, else the last commit of the sources' own
// checkout, else (a release tarball, a copy inside another repository) the
// newest release's date in CHANGELOG.md, so that every build of the same
// sources gives the same bytes.

#include "ChildProcess.h"
#include "TestFiles.h"
#include "TestRules.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <string>

namespace {

using namespace qktest;
namespace fs = std::filesystem;

// The time cpack's script sets for sources in folder, in the environment env.
std::string EpochFor(const ScratchFolder& scratch, const std::string& folder,
	const std::map<std::string, std::string>& env = {})
{
	const std::string script = scratch / "run.cmake";
	WriteAll(script, "set(QK_GIT_EXECUTABLE /usr/bin/git)\nset(CMAKE_SOURCE_DIR \"" + folder + "\")\n"
		"configure_file(\"" QK_SOURCE_DIR "/cmake/CPackProjectConfig.cmake.in\" \"" + scratch / "config.cmake"
		+ "\" @ONLY)\ninclude(\"" + scratch / "config.cmake" + "\")\nmessage(\"epoch=$ENV{SOURCE_DATE_EPOCH}\")\n");
	std::map<std::string, std::string> all = env;
	all.emplace("SOURCE_DATE_EPOCH", "");
	const ProcessResult result = RunProgram(QK_CMAKE_COMMAND, {"-P", script}, scratch.Path(), all);
	EXPECT_EQ(result.status, 0) << result.err;
	const size_t at = result.err.find("epoch=");
	return at == std::string::npos ? "" : result.err.substr(at + 6, result.err.find('\n', at) - at - 6);
}

std::string Midnight(int year, int month, int day)
{
	std::tm date = {};
	date.tm_year = year - 1900, date.tm_mon = month - 1, date.tm_mday = day;
	return std::to_string(static_cast<long long>(timegm(&date)));
}

void Git(const std::string& folder, const std::vector<std::string>& args)
{
	std::vector<std::string> argv = {"-C", folder};
	argv.insert(argv.end(), args.begin(), args.end());
	const ProcessResult result = RunProgram("/usr/bin/git", argv, folder,
		{{"GIT_AUTHOR_NAME", "t"}, {"GIT_AUTHOR_EMAIL", "t@t"}, {"GIT_COMMITTER_NAME", "t"},
			{"GIT_COMMITTER_EMAIL", "t@t"}, {"GIT_COMMITTER_DATE", "@1700000000 +0000"},
			{"GIT_AUTHOR_DATE", "@1700000000 +0000"}, {"HOME", folder}});
	ASSERT_EQ(result.status, 0) << result.err;
}

TEST(PackageTimes, ComeFromTheCommitElseTheNewestChangelogDate)
{
	QK_NEED(HaveProgram("git") ? "" : "git is not installed (apt-get install git)");
	ScratchFolder scratch;
	const std::string changelog = "# Changelog\n\nText.\n\n## 2.1 (2028-02-29)\n\nNewest.\n\n## 2.0 (2027-01-04)\n";
	// A tarball's sources: no checkout anywhere above them.
	const std::string tarball = scratch / "tarball";
	fs::create_directories(tarball);
	WriteAll(tarball + "/CHANGELOG.md", changelog);
	EXPECT_EQ(EpochFor(scratch, tarball), Midnight(2028, 2, 29));
	EXPECT_EQ(EpochFor(scratch, tarball, {{"SOURCE_DATE_EPOCH", "1234"}}), "1234");

	// A checkout of its own: its last commit; the same sources copied into
	// a folder of another repository: the changelog again.
	const std::string checkout = scratch / "checkout";
	fs::create_directories(checkout + "/copy");
	WriteAll(checkout + "/CHANGELOG.md", changelog);
	WriteAll(checkout + "/copy/CHANGELOG.md", "## 0.9 (1999-12-31)\n");
	Git(checkout, {"init", "-q"});
	Git(checkout, {"add", "CHANGELOG.md"});
	Git(checkout, {"commit", "-q", "-m", "first"});
	EXPECT_EQ(EpochFor(scratch, checkout), "1700000000");
	EXPECT_EQ(EpochFor(scratch, checkout + "/copy"), Midnight(1999, 12, 31));
}

}  // namespace
