// SPDX-License-Identifier: MIT
// A run into a folder of frames (--out DIR/) is all or nothing: a run that a
// signal ends or a write that fails midway leaves the folder as it was (or
// no folder where there was none), and a finished run leaves exactly its own
// frames beside whatever else the folder held.

#include "SaverhostProcess.h"
#include "image_test_support.h"

#include "io/PngFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace {

using namespace qktest;

// Every file under a folder, by its path below it, with its size and a
// hash of its bytes.
std::map<std::string, std::string> Contents(const std::string& folder)
{
	std::map<std::string, std::string> files;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
		const std::string bytes = entry.is_regular_file() ? ReadAll(entry.path().string()) : "";
		files[std::filesystem::relative(entry.path(), folder).string()] = entry.is_regular_file()
			? std::to_string(bytes.size()) + " bytes, " + std::to_string(std::hash<std::string>{}(bytes))
			: "folder";
	}
	return files;
}

// A folder of an earlier run's ten frames, and a file of the user's.
void MakeOldFolder(const ScratchFolder& scratch)
{
	std::filesystem::create_directory(scratch / "frames");
	for (int i = 0; i < 10; i++)
		scratch.Write("frames/frame-0000" + std::to_string(i) + ".png", "old frame " + std::to_string(i));
	scratch.Write("frames/notes.txt", "the user's own");
}

std::vector<std::string> GatedArgs(const ScratchFolder& scratch, int frames, const std::string& out = "frames/")
{
	return {SAVERHOST_PATH, "run", QK_GATED_SAVER_PATH, "--settings", scratch / "none", "--size", "160x120",
		"--frames", std::to_string(frames), "--out", scratch / out};
}

TEST(SaverhostFrameFolder, ASignalMidRunLeavesTheOldFolderAsItWas)
{
	for (const bool oldFolder : {true, false}) {
		SCOPED_TRACE(oldFolder ? "over an old folder" : "where there was no folder");
		ScratchFolder scratch, gates;
		if (oldFolder)
			MakeOldFolder(scratch);
		const auto before = Contents(scratch.Path());
		BackgroundProcess run(GatedArgs(scratch, 20), {{"QK_GATE_DIR", gates.Path()}, {"QK_GATE_AT", "12"}},
			"/dev/null", gates / "err.txt");
		const auto deadline = std::chrono::steady_clock::now() + 30s;
		while (!std::filesystem::exists(gates / "waiting") && run.Running()
			&& std::chrono::steady_clock::now() < deadline)
			std::this_thread::sleep_for(2ms);
		ASSERT_TRUE(std::filesystem::exists(gates / "waiting")) << ReadAll(gates / "err.txt");
		run.Signal(SIGTERM);
		gates.Write("go", "");
		ASSERT_TRUE(run.WaitExit(30s)) << "still running after the signal";
		EXPECT_EQ(run.KilledBy(), SIGTERM) << ReadAll(gates / "err.txt");
		EXPECT_EQ(Contents(scratch.Path()), before);
	}
}

// A write that fails as on a full disk: frames 0 and 1 are small, frame 2
// is noise and larger than the file size limit.
TEST(SaverhostFrameFolder, AWriteThatFailsMidwayLeavesTheOldFolderAsItWas)
{
	for (const bool oldFolder : {true, false}) {
		SCOPED_TRACE(oldFolder ? "over an old folder" : "where there was no folder");
		ScratchFolder scratch;
		if (oldFolder)
			MakeOldFolder(scratch);
		const auto before = Contents(scratch.Path());
		std::optional<int> status;
		{
			FileSizeLimit limit(16 * 1024);
			BackgroundProcess run(GatedArgs(scratch, 4), {{"QK_NOISE_FROM", "2"}}, "/dev/null", scratch / "err.txt");
			status = run.WaitExit(60s);
		}
		ASSERT_TRUE(status);
		const std::string err = ReadAll(scratch / "err.txt");
		EXPECT_EQ(*status, 2) << err;
		EXPECT_TRUE(IsOneSaverhostLine(err));
		EXPECT_NE(err.find("File too large"), std::string::npos) << err;
		auto after = Contents(scratch.Path());
		after.erase("err.txt");
		EXPECT_EQ(after, before);
	}
}

TEST(SaverhostFrameFolder, AFinishedRunLeavesItsOwnFramesAndTheUsersFiles)
{
	ScratchFolder scratch;
	MakeOldFolder(scratch);
	ProcessResult result = RunSaverhost({"run", "--screen", "testcard", "--size", "48x32", "--frames", "3",
		"--settings", scratch / "none", "--out", scratch / "frames/"}, scratch.Path());
	ASSERT_EQ(result.status, 0) << result.err;
	EXPECT_EQ(NamesIn(scratch / "frames"),
		(std::vector<std::string>{"frame-00000.png", "frame-00001.png", "frame-00002.png", "notes.txt"}));
	EXPECT_EQ(ReadAll(scratch / "frames/notes.txt"), "the user's own");
	for (const std::string name : {"frame-00000.png", "frame-00002.png"}) {
		auto frame = saverhost::ReadPng(scratch / ("frames/" + name));
		ASSERT_NE(frame, nullptr) << name;
		EXPECT_EQ(kits::WidthOf(*frame), 48);
	}
	for (const std::string& name : scratch.Names())
		EXPECT_EQ(name.find(".tmp-"), std::string::npos) << "left behind: " << name;
}

}  // namespace
