// SPDX-License-Identifier: MIT
// A picture chosen from a folder: what the search finds and passes over,
// its bounds, and the files that cannot be read.

#include "PictureFixtures.h"
#include "TestFiles.h"

#include "core/Failure.h"
#include "sources/PictureFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace qktest;
namespace fs = std::filesystem;
using saverhost::Failure;

// Each path must start with the folder, given without a trailing slash: for "/t/x" the cut drops
// five characters, so "/t/x/sub/b.PNG" becomes "sub/b.PNG". Sorting frees the comparisons from the
// order in which the directory yields its names.
std::vector<std::string> Relative(const std::vector<std::string>& paths, const std::string& folder)
{
	std::vector<std::string> names;
	for (const std::string& path : paths)
		names.push_back(path.substr(folder.size() + 1));
	std::sort(names.begin(), names.end());
	return names;
}

// A plain substring search, line by line; a line that holds the text twice still counts once.
int CountLines(const std::string& text, const std::string& containing)
{
	std::istringstream lines(text);
	int count = 0;
	for (std::string line; std::getline(lines, line);)
		count += line.find(containing) != std::string::npos ? 1 : 0;
	return count;
}

TEST(PictureFolder, SearchesSubfoldersOnceEachPassingOverHiddenOtherAndSpecialFiles)
{
	ScratchFolder folder;
	const std::string jpeg = EncodeJpeg(Quadrants(16, 16));
	fs::create_directories(folder / "sub/deeper");
	fs::create_directories(folder / ".hidden");
	// The same JPEG bytes go under each name, so only the name and the place decide: notes.txt is
	// left out although it holds a picture, and c.webp is listed although it holds a JPEG.
	for (const char* name : {"a.jpg", "sub/b.PNG", "sub/deeper/c.webp", ".hidden/d.jpg", "sub/.e.jpg", "notes.txt"})
		folder.Write(name, jpeg);
	// Opening a FIFO for reading waits for a writer, so a search that opened this one would hang.
	ASSERT_EQ(mkfifo((folder / "fifo.jpg").c_str(), 0600), 0);
	fs::create_directory_symlink(folder / "sub", folder / "again");
	// A loop back to the top: without a record of the folders already searched, the search would
	// go round it again.
	fs::create_directory_symlink(folder.Path(), folder / "sub/round");
	// Searching once applies to folders, not files: linked.jpg is expected beside the a.jpg it
	// leads to.
	fs::create_symlink(folder / "a.jpg", folder / "linked.jpg");
	fs::create_symlink(folder / "missing.jpg", folder / "dangling.jpg");

	// One folder reached by two ways is searched by the first it is met
	// by; which one that is depends on the order of the folder's names.
	std::vector<std::string> found = Relative(saverhost::ListPictures(folder.Path() + "/"), folder.Path());
	// Whichever way was taken, the names end up under sub/. Had both been searched, each picture
	// would now be there twice and the comparison would fail.
	for (std::string& name : found) {
		if (name.rfind("again/", 0) == 0)
			name = "sub/" + name.substr(6);
	}
	// Renaming can upset the order: again/b.PNG sorted before linked.jpg, sub/b.PNG comes after
	// it.
	std::sort(found.begin(), found.end());
	EXPECT_EQ(found, (std::vector<std::string>{"a.jpg", "linked.jpg", "sub/b.PNG", "sub/deeper/c.webp"}));
}

// Links into the kernel's own file systems are not followed: /proc holds
// no pictures, only links such as /proc/PID/root back into the whole file
// system, and /sys and /dev none at all.
TEST(PictureFolder, FollowsNoLinkIntoProcSysOrDev)
{
	ScratchFolder folder;
	folder.Write("a.jpg", EncodeJpeg(Quadrants(16, 16)));
	// /proc holds a link to the whole file system in every process's root,
	// and its files and /dev's never end.
	const std::pair<const char*, const char*> links[] = {{"/proc", "proc"}, {"/sys", "sys"}, {"/dev", "dev"},
		{"/proc/self/fd", "fds"}, {"/sys/fs/cgroup", "cgroup"}, {"/proc/self/root", "root"}, {"/proc/1/cwd", "cwd"},
		{"/dev/shm", "shm"}, {"/proc/self/exe", "exe.jpg"}, {"/proc/self/status", "status.png"},
		{"/sys/kernel/notes", "kernel.jpg"}};
	for (const auto& [place, name] : links) {
		// With an error code, exists() reports failure without throwing, so a place this machine
		// lacks is left out rather than ending the test.
		std::error_code ec;
		if (fs::exists(place, ec))
			fs::create_symlink(place, folder / name);
	}
	EXPECT_EQ(Relative(saverhost::ListPictures(folder.Path()), folder.Path()), std::vector<std::string>{"a.jpg"});
}

TEST(PictureFolder, GoesNoDeeperThanItsBound)
{
	ScratchFolder folder;
	std::string path = folder.Path();
	std::vector<std::string> expected;
	// Depth 0 is the folder itself. The loop goes one level past the bound, so exactly one picture
	// lies too deep to be expected.
	for (int depth = 0; depth <= saverhost::kMaxFolderDepth + 1; depth++) {
		if (depth > 0) {
			path += "/d";
			fs::create_directory(path);
		}
		WriteAll(path + "/p.gif", "GIF89a");
		if (depth <= saverhost::kMaxFolderDepth)
			expected.push_back(path.size() > folder.Path().size() ? path.substr(folder.Path().size() + 1) + "/p.gif" : "p.gif");
	}
	// Pictures were added from the top down, but "d/d/p.gif" sorts before "d/p.gif", and that
	// before "p.gif".
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(Relative(saverhost::ListPictures(folder.Path()), folder.Path()), expected);
}

TEST(PictureFolder, PicksAtRandomAmongThePicturesThatCanBeReadSayingWhichWereSkipped)
{
	ScratchFolder folder;
	fs::create_directory(folder / "sub");
	folder.Write("red.jpg", EncodeJpeg(Filled(16, 16, {220, 20, 20})));
	folder.Write("sub/blue.webp", EncodeWebp(Filled(16, 16, {20, 20, 220})));
	folder.Write("damaged.jpg", EncodeJpeg(Filled(16, 16, {0, 0, 0})).substr(0, 300));
	folder.Write("sub/text.png", "no picture");
	std::map<std::string, int> chosen;
	testing::internal::CaptureStderr();
	// Were the two readable pictures equally likely, 40 picks would miss one of them about twice
	// in 10^12 runs.
	for (int i = 0; i < 40; i++) {
		saverhost::FolderPicture picture = saverhost::PickPicture(folder.Path());
		const Color color = PixelOf(*picture.pixels, 8, 8);
		chosen[picture.path.substr(folder.Path().size() + 1)]++;
		// The path picks the expected colour, so this also ties the pixels to the file named. The
		// tolerance allows for lossy coding.
		EXPECT_TRUE(Near(color, picture.path.find("red") != std::string::npos ? Color{220, 20, 20} : Color{20, 20, 220}, 8));
	}
	const std::string said = testing::internal::GetCapturedStderr();
	EXPECT_EQ(chosen.size(), 2u);
	EXPECT_GT(chosen["red.jpg"], 0);
	EXPECT_GT(chosen["sub/blue.webp"], 0);
	// Each skipped file gets a line of its own naming it and why.
	const int damaged = CountLines(said, "saverhost: warning: " + folder / "damaged.jpg" + ": truncated image data; skipped");
	const int text = CountLines(said, "saverhost: warning: " + folder / "sub/text.png" + ": not a picture file");
	// Which bad files are tried is chance, so only their sum is sure to be above zero, and one
	// file may be reported in several picks.
	EXPECT_GT(damaged + text, 0) << said;
	EXPECT_EQ(CountLines(said, "saverhost:"), damaged + text) << said;
}

TEST(PictureFolder, EndsTheCommandWhenTheFolderHasNothingToShow)
{
	ScratchFolder empty, damaged, many;
	fs::create_directory(empty / "sub");
	empty.Write("notes.txt", "words");
	damaged.Write("a.jpg", "no picture");
	damaged.Write("b.gif", "GIF89a");
	// Twice as many files as tries, so that the bound ends the search and not a lack of files.
	for (size_t i = 0; i < saverhost::kMaxPictureTries * 2; i++)
		many.Write("bad" + std::to_string(i) + ".png", "not a png");
	struct Case {
		std::string folder;
		std::string says;
		int warnings;
	};
	// Two warnings for two unreadable files: neither is tried twice. A folder without pictures, or
	// one that cannot be opened, gives none.
	const Case cases[] = {
		{empty.Path(), "no picture file in the folder or its subfolders", 0},
		{damaged.Path(), "none of the picture files tried could be read", 2},
		{many.Path(), "none of the picture files tried could be read", int(saverhost::kMaxPictureTries)},
		{empty / "missing", "cannot open the folder: No such file or directory", 0},
		{damaged / "a.jpg", "cannot open the folder: Not a directory", 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.folder);
		testing::internal::CaptureStderr();
		try {
			saverhost::PickPicture(c.folder);
			ADD_FAILURE() << "a picture was picked";
		} catch (const Failure& failure) {
			EXPECT_EQ(failure.Status(), saverhost::kExitBadInput);
			// rfind from position 0 tests for a prefix, so the message may go on after the
			// expected words.
			EXPECT_EQ(std::string(failure.what()).rfind(c.folder + ": " + c.says, 0), 0u) << failure.what();
		}
		// Reached after a failed case too, since ADD_FAILURE does not return; the capture must end
		// here before the next case starts another.
		EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr(), "; skipped"), c.warnings);
	}
}

}  // namespace
