// SPDX-License-Identifier: MIT
// The staged write that image files and the settings file share: through
// symbolic links, never over what is not a file, and within name limits;
// what a killed run left is cleared by the next one.

#include "io/StagedFile.h"

#include "FailureOf.h"
#include "SaverhostProcess.h"
#include "image_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <thread>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using qktest::ScratchFolder;
using saverhost::StagedFile;

// Writes text through a staged file; what it failed with, "" when it did not.
std::string Stage(const std::string& path, const std::string& text)
{
	return qktest::FailureOf([&]() {
		StagedFile staged(path);
		std::fputs(text.c_str(), staged.Open());
		staged.Commit();
	});
}

// The id of a process that has ended and been reaped.
pid_t GonePid()
{
	pid_t pid = fork();
	if (pid == 0)
		_exit(0);
	int status;
	waitpid(pid, &status, 0);
	return pid;
}

void MakeOld(const std::string& path, int seconds)
{
	struct timespec times[2] = {{time(NULL) - seconds, 0}, {time(NULL) - seconds, 0}};
	utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

TEST(StagedFile, WritesThroughSymbolicLinksAndKeepsThem)
{
	ScratchFolder folder;
	std::filesystem::create_directories(folder / "real/deeper");
	folder.Write("real/deeper/file", "old");
	std::filesystem::create_symlink("deeper/file", folder / "real/hop");
	std::filesystem::create_symlink("real/hop", folder / "link");  // two links
	std::filesystem::create_symlink("real/new", folder / "dangling");
	chmod((folder / "real/deeper/file").c_str(), 0640);

	ASSERT_EQ(Stage(folder / "link", "through"), "");
	EXPECT_EQ(qktest::ReadAll(folder / "real/deeper/file"), "through");
	EXPECT_TRUE(std::filesystem::is_symlink(folder / "link"));
	EXPECT_TRUE(std::filesystem::is_symlink(folder / "real/hop"));
	struct stat st;
	ASSERT_EQ(stat((folder / "real/deeper/file").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0640u);

	ASSERT_EQ(Stage(folder / "dangling", "made"), "");
	EXPECT_EQ(qktest::ReadAll(folder / "real/new"), "made");
	EXPECT_TRUE(std::filesystem::is_symlink(folder / "dangling"));

	std::filesystem::create_symlink("loop-b", folder / "loop-a");
	std::filesystem::create_symlink("loop-a", folder / "loop-b");
	EXPECT_NE(Stage(folder / "loop-a", "x"), "");
	EXPECT_TRUE(std::filesystem::is_symlink(folder / "loop-a"));
	EXPECT_EQ(folder.Names(), (std::set<std::string>{"dangling", "link", "loop-a", "loop-b", "real"}));
}

TEST(StagedFile, WhatIsNotARegularFileIsRefusedAndKept)
{
	ScratchFolder folder;
	ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
	std::filesystem::create_directory(folder / "folder");
	std::filesystem::create_symlink("/dev/null", folder / "device");
	for (const char* name : {"fifo", "folder", "device"}) {
		SCOPED_TRACE(name);
		const auto type = std::filesystem::status(folder / name).type();
		const std::string error = Stage(folder / name, "x");
		EXPECT_EQ(error.rfind(folder / name + ": ", 0), 0u) << error;
		EXPECT_EQ(std::filesystem::status(folder / name).type(), type);
	}
	EXPECT_EQ(folder.Names(), (std::set<std::string>{"device", "fifo", "folder"}));
}

TEST(StagedFile, TemporaryNamesStayWithinTheLongestFileName)
{
	for (size_t length : {1, 100, 230, 240, 255}) {
		for (const char* piece : {"a", "\u00e9", "\u6587"}) {
			std::string name;
			while (name.size() + std::strlen(piece) <= length)
				name += piece;
			const std::string staged = saverhost::StagedName(name, 4194304);
			SCOPED_TRACE(staged);
			EXPECT_LE(staged.size(), size_t(NAME_MAX));
			EXPECT_EQ(staged.substr(staged.size() - 19), ".tmp-4194304-XXXXXX");
			// Cut between characters: the kept part is a prefix of whole pieces.
			const std::string kept = staged.substr(1, staged.size() - 20);
			EXPECT_EQ(kept.size() % std::strlen(piece), 0u);
			EXPECT_EQ(name.rfind(kept, 0), 0u);
		}
	}
	ScratchFolder folder;
	const std::string longest(NAME_MAX, 'n');
	StagedFile staged(folder / longest);
	ASSERT_NE(staged.Open(), nullptr);
	EXPECT_EQ(staged.TemporaryPath().rfind(folder / ".", 0), 0u);
	EXPECT_NE(staged.TemporaryPath().find(".tmp-" + std::to_string(getpid()) + "-"), std::string::npos);
	staged.Commit();
	EXPECT_EQ(folder.Names(), std::set<std::string>{longest});
}

TEST(StagedFile, StaleTemporariesOfEndedRunsAreRemoved)
{
	ScratchFolder folder;
	const std::string gone = std::to_string(GonePid());
	struct Case {
		std::string name;
		int age;
		bool removed;
	};
	const Case cases[] = {
		{".x.gif.tmp-" + gone + "-a1B2c3", 120, true},
		{".QK_Quaver.settings.tmp-" + gone + "-zzzzzz", 3600, true},
		{".x.gif.tmp-" + gone + "-a1B2c4", 10, false},   // too recent: may still be in use
		{".x.gif.tmp-1-a1B2c3", 3600, false},            // its process is running
		{".x.gif.tmp-" + std::to_string(getpid()) + "-qqqqqq", 3600, false},  // ours
		{".x.gif.tmp-a1B2c3", 3600, false},              // not of this kind
		{".x.gif.tmp-" + gone + "-a1B2", 3600, false},
		{"x.gif.tmp-" + gone + "-a1B2c3", 3600, false},
		{"frame-00001.png", 3600, false},
	};
	for (const Case& c : cases) {
		folder.Write(c.name, "left over");
		MakeOld(folder / c.name, c.age);
	}
	// A folder of frames a killed run staged goes with its files; one that
	// holds anything else is no such folder and stays.
	const std::string frames = ".frames.tmp-" + gone + "-dddddd", other = ".d.tmp-" + gone + "-eeeeee";
	std::filesystem::create_directories(folder / frames);
	folder.Write(frames + "/frame-00000.png", "left over");
	MakeOld(folder / frames, 3600);
	std::filesystem::create_directories(folder / (other + "/inner"));
	MakeOld(folder / other, 3600);

	// Staging a file in the folder clears it.
	ASSERT_EQ(Stage(folder / "x.gif", "new"), "");
	for (const Case& c : cases)
		EXPECT_EQ(std::filesystem::exists(folder / c.name), !c.removed) << c.name;
	EXPECT_FALSE(std::filesystem::exists(folder / frames));
	EXPECT_TRUE(std::filesystem::is_directory(folder / (other + "/inner")));
	EXPECT_EQ(qktest::ReadAll(folder / "x.gif"), "new");
}

TEST(StagedFile, TheNextRunRemovesWhatAKilledRunLeft)
{
	ScratchFolder folder;
	qktest::WriteAll(folder / "x.gif", "old");
	// A long run into x.gif, killed outright once its temporary file is there.
	std::string left;
	{
		qktest::BackgroundProcess run({SAVERHOST_PATH, "run", QK_ADDON_PATH, "--settings", "none.settings",
			"--size", "64x48", "--frames", "1000000", "--out", "x.gif"}, {}, qktest::ChildOutput{}, folder.Path());
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		while (left.empty() && run.Running() && std::chrono::steady_clock::now() < deadline) {
			for (const std::string& name : folder.Names()) {
				if (name.rfind(".x.gif.tmp-", 0) == 0)
					left = name;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		ASSERT_FALSE(left.empty()) << "no temporary file appeared";
		run.Signal(SIGKILL);
		ASSERT_TRUE(run.WaitExit(std::chrono::seconds(10)).has_value());
	}
	ASSERT_EQ(folder.Names(), (std::set<std::string>{"x.gif", left}));
	EXPECT_EQ(qktest::ReadAll(folder / "x.gif"), "old");

	// A minute later, the next run clears it.
	MakeOld(folder / left, 120);
	qktest::ProcessResult next = qktest::RunSaverhost({"run", QK_ADDON_PATH, "--settings", "none.settings",
		"--size", "64x48", "--frames", "2", "--out", "x.gif"}, folder.Path());
	EXPECT_EQ(next.status, 0) << next.err;
	EXPECT_EQ(folder.Names(), std::set<std::string>{"x.gif"});
	EXPECT_NE(qktest::ReadAll(folder / "x.gif"), "old");
}

}  // namespace
