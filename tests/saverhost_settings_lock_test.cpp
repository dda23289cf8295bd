// SPDX-License-Identifier: MIT
// Two commands that change one settings file at once: the second waits for
// the first from its read to its commit, so that neither change is lost;
// its wait has a bound and a clear line; a run reads without waiting.

#include "SaverhostProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace qktest;

// The gated saver's panel, held open (in StartConfig) until Release().
class HeldPanel {
public:
	explicit HeldPanel(const ScratchFolder& scratch)
		: fGates(MadeFolder(scratch / "gates")),
		  fProcess({SAVERHOST_PATH, "config", QK_GATED_SAVER_PATH, "--settings", scratch / "s.settings", "--out",
			scratch / "held.png"}, {{"QK_GATE_DIR", fGates}, {"QK_GATE_AT", "config"}}, "/dev/null",
			scratch / "held-err.txt")
	{
	}
	~HeldPanel() { Release(); }

	::testing::AssertionResult Open()
	{
		const auto deadline = std::chrono::steady_clock::now() + 30s;
		while (!std::filesystem::exists(fGates + "/waiting") && fProcess.Running()
			&& std::chrono::steady_clock::now() < deadline)
			std::this_thread::sleep_for(2ms);
		if (!std::filesystem::exists(fGates + "/waiting"))
			return ::testing::AssertionFailure() << "the panel never opened";
		return ::testing::AssertionSuccess();
	}
	void Release() { WriteAll(fGates + "/go", ""); }
	BackgroundProcess& Process() { return fProcess; }

private:
	static std::string MadeFolder(const std::string& path)
	{
		std::filesystem::create_directory(path);
		return path;
	}

	std::string fGates;
	BackgroundProcess fProcess;
};

TEST(SaverhostSettingsLock, AChangeMadeWhileAnotherPanelIsOpenIsKept)
{
	ScratchFolder scratch;
	scratch.Write("s.settings", "amplitude int32 5\n");
	HeldPanel held(scratch);
	ASSERT_TRUE(held.Open());

	// A run reads the file without waiting for the panel.
	ProcessResult run = RunSaverhost({"run", "--settings", "s.settings", "--size", "16x8", "--frames", "1",
		"--out", "none"}, scratch.Path());
	EXPECT_EQ(run.status, 0) << run.err;
	ASSERT_TRUE(held.Process().Running());

	BackgroundProcess change({SAVERHOST_PATH, "config", QK_ADDON_PATH, "--settings", scratch / "s.settings",
		"--set", "amplitude=17", "--out", scratch / "change.png"}, {}, "/dev/null", scratch / "change-err.txt");
	// It waits for the panel rather than read what the panel read.
	EXPECT_FALSE(change.WaitExit(1500ms)) << ReadAll(scratch / "change-err.txt");
	held.Release();
	ASSERT_EQ(held.Process().WaitExit(30s), 0) << ReadAll(scratch / "held-err.txt");
	ASSERT_EQ(change.WaitExit(30s), 0) << ReadAll(scratch / "change-err.txt");
	const std::string stored = ReadAll(scratch / "s.settings");
	EXPECT_NE(stored.find("amplitude int32 17\n"), std::string::npos) << stored;
	for (const std::string& name : scratch.Names())
		EXPECT_EQ(name.find(".tmp-"), std::string::npos) << "left behind: " << name;
}

TEST(SaverhostSettingsLock, AWaitForAnotherPanelHasABound)
{
	ScratchFolder scratch;
	scratch.Write("s.settings", "amplitude int32 5\n");
	HeldPanel held(scratch);
	ASSERT_TRUE(held.Open());
	const auto start = std::chrono::steady_clock::now();
	ProcessResult change = RunSaverhost({"config", "--settings", "s.settings", "--set", "amplitude=17",
		"--out", "change.png"}, scratch.Path());
	EXPECT_GE(std::chrono::steady_clock::now() - start, 4s) << "gave up before the bound";
	EXPECT_EQ(change.status, 2) << change.err;
	EXPECT_TRUE(IsOneSaverhostLine(change.err));
	EXPECT_NE(change.err.find("another saverhost (process " + std::to_string(held.Process().Pid()) + ")"),
		std::string::npos) << change.err;
	EXPECT_EQ(ReadAll(scratch / "s.settings"), "amplitude int32 5\n");
	EXPECT_FALSE(std::filesystem::exists(scratch / "change.png"));
	held.Release();
	EXPECT_EQ(held.Process().WaitExit(30s), 0);
}

}  // namespace
