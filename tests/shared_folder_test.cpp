// SPDX-License-Identifier: MIT
// Writes into a folder every user may write to (sticky, as the system's
// temporary folder), by two real users of the machine: a link or a file
// another user planted there never redirects or takes a write, whatever the
// kernel's own protected_symlinks and protected_regular say.

#include "OtherUsers.h"
#include "SaverhostProcess.h"
#include "TestRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace qktest;
namespace fs = std::filesystem;

const char kNotes[] = "the other user's notes\n";

struct SharedCase {
	const char* what;
	// What the users do first, each step run in the scratch folder as the
	// user its first word names (A, the other user, or B, who runs
	// saverhost): HOME stands for B's home.
	std::vector<std::vector<std::string>> planted;
	std::vector<std::string> args;  // saverhost's, run as B; HOME as above
	const char* refused;            // what the line says, A for A's name; empty when the write is to go ahead
	// What must hold afterwards, in the scratch folder.
	std::function<void(const std::string& scratch, const std::string& home)> check;
};

void NotesKept(const std::string&, const std::string& home)
{
	EXPECT_EQ(ReadAll(home + "/notes.txt"), kNotes);
	EXPECT_EQ(NamesIn(home), std::vector<std::string>{"notes.txt"});
}

TEST(SharedFolder, AnotherUsersLinkOrFileNeverTakesTheWrite)
{
	TestUsers users(2);
	QK_NEED(users.Why());
	const TestUser& a = users[0];
	const TestUser& b = users[1];
	const std::vector<std::string> gif = {"run", "--frames", "2", "--size", "32x24", "--out"};
	const auto with = [](std::vector<std::string> args, std::vector<std::string> more) {
		args.insert(args.end(), more.begin(), more.end());
		return args;
	};
	const std::vector<SharedCase> cases = {
		{"A's link to B's file", {{"A", "ln", "-s", "HOME/notes.txt", "sticky/wave.gif"}}, with(gif, {"sticky/wave.gif"}),
			"sticky/wave.gif: a link of another user (A)", NotesKept},
		{"A's link to no file yet in B's home, as the settings file",
			{{"A", "ln", "-s", "HOME/new.settings", "sticky/q.settings"}},
			{"config", "--settings", "sticky/q.settings", "--set", "amplitude=3", "--out", "HOME/panel.png"},
			"sticky/q.settings: a link of another user (A)",
			[](const std::string&, const std::string& home) {
				EXPECT_FALSE(fs::exists(home + "/new.settings"));
			}},
		{"A's file", {{"A", "sh", "-c", "echo A > sticky/wave.gif; chmod 666 sticky/wave.gif"}},
			with(gif, {"sticky/wave.gif"}), "sticky/wave.gif: a file of another user (A)",
			[](const std::string& scratch, const std::string&) {
				EXPECT_EQ(ReadAll(scratch + "/sticky/wave.gif"), "A\n");
			}},
		{"A's link to B's folder, as the frames' folder", {{"A", "ln", "-s", "HOME", "sticky/frames"}},
			with(gif, {"sticky/frames/"}), "sticky/frames/: a link of another user (A)", NotesKept},
		{"A's link on the way to the file", {{"A", "ln", "-s", "HOME", "sticky/dir"}},
			with(gif, {"sticky/dir/wave.gif"}), "sticky/dir/wave.gif: sticky/dir is a link of another user (A)", NotesKept},
		{"A's frame in a frames folder anyone may write to",
			{{"A", "sh", "-c", "echo A > shared/frame-00001.png"}}, with(gif, {"shared/"}), "shared/frame-00001.png: a file of another user (A)",
			[](const std::string& scratch, const std::string&) {
				EXPECT_EQ(ReadAll(scratch + "/shared/frame-00001.png"), "A\n");
				EXPECT_FALSE(fs::exists(scratch + "/shared/frame-00002.png"));
			}},
		{"B's own link", {{"B", "ln", "-s", "HOME/mine.gif", "sticky/mine.gif"}}, with(gif, {"sticky/mine.gif"}), "",
			[](const std::string& scratch, const std::string& home) {
				EXPECT_TRUE(fs::is_symlink(scratch + "/sticky/mine.gif"));
				EXPECT_EQ(ReadAll(home + "/mine.gif").substr(0, 6), "GIF89a");
			}},
	};
	for (const SharedCase& c : cases) {
		SCOPED_TRACE(c.what);
		ScratchFolder scratch;
		std::string why;
		const std::string saverhost = SaverhostFor(b, scratch, &why);
		ASSERT_FALSE(saverhost.empty()) << why;
		chmod(scratch.Path().c_str(), 0755);
		// The shared folders are root's, as the system's temporary folder is.
		for (const char* shared : {"sticky", "shared"}) {
			fs::create_directory(scratch / shared);
			chmod((scratch / shared).c_str(), 01777);
		}
		const std::string home = scratch / "home-b";
		fs::create_directory(home);
		WriteAll(home + "/notes.txt", kNotes);
		for (const std::string& path : {home, home + "/notes.txt"})
			ASSERT_EQ(chown(path.c_str(), b.uid, b.gid), 0);
		chmod(home.c_str(), 0700);
		const auto put = [&](std::string word) {
			for (size_t at = word.find("HOME"); at != std::string::npos; at = word.find("HOME", at + home.size()))
				word.replace(at, 4, home);
			return word;
		};
		for (const std::vector<std::string>& step : c.planted) {
			std::vector<std::string> argv;
			for (size_t i = 1; i < step.size(); i++)
				argv.push_back(put(step[i]));
			const TestUser& who = step[0] == "A" ? a : b;
			ASSERT_EQ(RunProgram("/usr/bin/env", who.As(argv), scratch.Path()).status, 0) << step[1];
		}
		std::vector<std::string> argv = {saverhost};
		for (const std::string& arg : c.args)
			argv.push_back(put(arg));
		std::map<std::string, std::string> env = OptionsAnyUserReads(scratch.Path());
		env["HOME"] = home;
		env["XDG_CONFIG_HOME"] = home + "/.config";
		const ProcessResult result = RunProgram("/usr/bin/env", b.As(argv), scratch.Path(), env);
		if (c.refused[0] == '\0') {
			EXPECT_EQ(result.status, 0) << result.err;
		} else {
			EXPECT_EQ(result.status, 2) << result.err;
			EXPECT_TRUE(IsOneSaverhostLine(result.err)) << result.err;
			std::string named = c.refused;
			named.replace(named.find("(A)"), 3, "(" + a.name + ")");
			EXPECT_NE(result.err.find(named), std::string::npos) << "no " << named << " in " << result.err;
		}
		c.check(scratch.Path(), home);
	}
}

}  // namespace
