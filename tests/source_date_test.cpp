// SPDX-License-Identifier: MIT
// The time the package's files take (cmake/SourceDate.cmake): the caller's
// SOURCE_DATE_EPOCH, else the last commit's, else, in a tree without its
// history (a release tarball), midnight UTC of CHANGELOG.md's newest release.

#include "SaverhostProcess.h"
#include "TestFiles.h"
#include "TestRules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

std::string SourceDate(const std::string& tree, const std::map<std::string, std::string>& env = {})
{
	qktest::ScratchFolder where;
	const qktest::ProcessResult said = qktest::RunProgram(QK_CMAKE_COMMAND,
		{"-DQK_SOURCE_DIR=" + tree, "-DQK_GIT=/usr/bin/git", "-P", QK_SOURCE_DIR "/cmake/SourceDate.cmake"},
		where.Path(), env);
	EXPECT_EQ(said.status, 0) << said.err;
	return said.err.substr(0, said.err.find('\n'));
}

TEST(SourceDate, ATreeWithoutItsHistoryTakesTheNewestReleasesDate)
{
	struct Case {
		const char* date;
		const char* seconds;
	};
	const Case cases[] = {
		{"1970-01-01", "0"}, {"2000-02-29", "951782400"}, {"2024-03-01", "1709251200"},
		{"2026-12-26", "1798243200"}, {"2100-12-31", "4133894400"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.date);
		qktest::ScratchFolder tree;
		// The newest release comes first; an older one below it counts for nothing.
		tree.Write("CHANGELOG.md", std::string("# Changelog\n\n## 9.0 (") + c.date + ")\n\n- new\n\n## 0.1 (1999-01-01)\n\n"
			"- old\n");
		EXPECT_EQ(SourceDate(tree.Path(), {{"SOURCE_DATE_EPOCH", ""}}), c.seconds);
	}
	// The caller's own wins; no changelog and no history give none.
	qktest::ScratchFolder tree;
	tree.Write("CHANGELOG.md", "## 1.0 (2026-12-26)\n");
	EXPECT_EQ(SourceDate(tree.Path(), {{"SOURCE_DATE_EPOCH", "42"}}), "42");
	qktest::ScratchFolder bare;
	EXPECT_EQ(SourceDate(bare.Path(), {{"SOURCE_DATE_EPOCH", ""}}), "");
}

// In this checkout the last commit's time.
TEST(SourceDate, ACheckoutTakesItsLastCommitsTime)
{
	qktest::ScratchFolder where;
	const qktest::ProcessResult git =
		qktest::RunProgram("/usr/bin/git", {"-C", QK_SOURCE_DIR, "log", "-1", "--format=%ct"}, where.Path());
	QK_NEED(git.status == 0 ? "" : "the source tree is no git checkout");
	EXPECT_EQ(SourceDate(QK_SOURCE_DIR, {{"SOURCE_DATE_EPOCH", ""}}), git.out.substr(0, git.out.find('\n')));
}

}  // namespace
