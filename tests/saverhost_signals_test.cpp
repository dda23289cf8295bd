// SPDX-License-Identifier: MIT
// How saverhost ends on SIGTERM, SIGINT, SIGHUP and SIGQUIT: at every
// moment of a run, in every mode, it stops and unloads the saver, leaves no
// temporary file and no half-written output, keeps the old files, and dies
// by the signal. The gated saver holds each run at the chosen moment until
// the signal has been sent.

#include "SaverhostProcess.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace qktest;

// Every file under a folder, by its path below it.
std::vector<std::string> FilesUnder(const std::string& folder)
{
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
		names.push_back(std::filesystem::relative(entry.path(), folder).string());
	std::sort(names.begin(), names.end());
	return names;
}

// Whether the file appeared while the process ran, within the timeout.
bool WaitForFile(const std::string& path, BackgroundProcess& process, std::chrono::milliseconds timeout = 30s)
{
	const auto deadline = std::chrono::steady_clock::now() + timeout;
	while (access(path.c_str(), F_OK) != 0) {
		if (std::chrono::steady_clock::now() >= deadline || !process.Running())
			return false;
		std::this_thread::sleep_for(2ms);
	}
	return true;
}

// saverhost with the gated saver, held at `gate`, in a scratch folder with
// old output files in place.
class GatedRun {
public:
	GatedRun(std::vector<std::string> args, const std::string& gate, std::map<std::string, std::string> env = {},
		const std::vector<int>& ignored = {})
		: fGates(fScratch / "gates")
	{
		std::filesystem::create_directory(fGates);
		std::filesystem::create_directory(fScratch / "frames");
		for (const char* name : kOldFiles)
			fScratch.Write(name, std::string("# old ") + name + "\n");
		std::vector<std::string> argv = {SAVERHOST_PATH};
		for (std::string& arg : args)
			argv.push_back(arg == "ADDON" ? QK_GATED_SAVER_PATH : arg.rfind("@", 0) == 0 ? fScratch / arg.substr(1) : arg);
		env["QK_GATE_DIR"] = fGates;
		env["QK_GATE_AT"] = gate;
		fProcess.emplace(argv, env, fScratch / "out.txt", fScratch / "err.txt", ignored);
	}

	BackgroundProcess& Process() { return *fProcess; }
	std::string Err() const { return ReadAll(fScratch / "err.txt"); }
	std::string Scratch(const std::string& name) const { return fScratch / name; }
	bool Marked(const std::string& name) const { return access((fGates + "/" + name).c_str(), F_OK) == 0; }

	// Waits until the saver is at its gate, then lets it go.
	::testing::AssertionResult AtGate()
	{
		if (!WaitForFile(fGates + "/waiting", *fProcess))
			return ::testing::AssertionFailure() << "the saver never reached its gate: " << Err();
		return ::testing::AssertionSuccess();
	}
	void Release() { fScratch.Write("gates/go", ""); }

	// The old files, as they were.
	::testing::AssertionResult OldFilesKept() const
	{
		for (const char* name : kOldFiles) {
			if (ReadAll(fScratch / name) != std::string("# old ") + name + "\n")
				return ::testing::AssertionFailure() << name << " was replaced";
		}
		return ::testing::AssertionSuccess();
	}

	// No temporary file anywhere in the scratch folder.
	::testing::AssertionResult NoTemporaryFiles() const
	{
		for (const std::string& name : FilesUnder(fScratch.Path())) {
			if (name.find(".tmp") != std::string::npos)
				return ::testing::AssertionFailure() << "left behind: " << name;
		}
		return ::testing::AssertionSuccess();
	}

private:
	static constexpr const char* kOldFiles[] = {"x.gif", "x.mp4", "x.webm", "p.png", "c.png", "s.settings",
		"frames/frame-00015.png"};

	ScratchFolder fScratch;
	std::string fGates;
	std::optional<BackgroundProcess> fProcess;
};

struct StopCase {
	const char* name;
	std::vector<std::string> args;  // ADDON: the gated saver; @NAME: a file in the scratch folder
	const char* gate;
	int signal;
	bool stops;    // StopSaver runs (not for the panel)
};

void PrintTo(const StopCase& c, std::ostream* out)
{
	*out << c.name;
}

void StopAtTheGate(const StopCase& c, const std::map<std::string, std::string>& env)
{
	GatedRun run(c.args, c.gate, env);
	ASSERT_TRUE(run.AtGate());
	run.Process().Signal(c.signal);
	run.Release();
	ASSERT_TRUE(run.Process().WaitExit(30s)) << "still running after the signal";
	EXPECT_EQ(run.Process().KilledBy(), c.signal) << "status " << *run.Process().WaitExit(0ms) << ": " << run.Err();
	EXPECT_EQ(run.Err(), "");
	EXPECT_TRUE(run.OldFilesKept());
	EXPECT_TRUE(run.NoTemporaryFiles());
	if (c.stops) {
		EXPECT_TRUE(run.Marked("stopped")) << "the saver was not stopped";
	}
	EXPECT_TRUE(run.Marked("deleted")) << "the saver was not deleted";
}

class SaverhostStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(SaverhostStop, DiesByTheSignalAndKeepsTheOldFiles)
{
	StopAtTheGate(GetParam(), {});
}

class DisplayStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(DisplayStop, DiesByTheSignalAndKeepsTheOldFiles)
{
	QK_START_XVFB(server, 320, 240, 24);
	StopAtTheGate(GetParam(), server.Env());
}

const std::vector<std::string> kGif = {"run", "ADDON", "--settings", "@none", "--frames", "20", "--out", "@x.gif"};
const std::vector<std::string> kMp4 = {"run", "ADDON", "--settings", "@none", "--frames", "20", "--out", "@x.mp4"};
const std::vector<std::string> kWebm = {"run", "ADDON", "--settings", "@none", "--frames", "20", "--out", "@x.webm"};

INSTANTIATE_TEST_SUITE_P(Moments, SaverhostStop,
	::testing::Values(
		StopCase{"GifBeforeTheFirstFrame", kGif, "start", SIGTERM, true},
		StopCase{"GifMidRun", kGif, "5", SIGINT, true},
		// The last Draw: the signal comes while the file is being finished.
		StopCase{"GifBeingWritten", kGif, "19", SIGHUP, true},
		// The encoder runs beside the drawing, and ends the file after it.
		StopCase{"Mp4MidRun", kMp4, "5", SIGTERM, true},
		StopCase{"WebmBeingWritten", kWebm, "19", SIGINT, true},
		StopCase{"FramesIntoAFolder",
			{"run", "ADDON", "--settings", "@none", "--frames", "20", "--out", "@frames/"}, "12", SIGQUIT, true},
		StopCase{"PreviewFile", {"preview", "ADDON", "--settings", "@none", "--out", "@p.png"}, "start",
			SIGTERM, true},
		StopCase{"PanelFile", {"config", "ADDON", "--settings", "@s.settings", "--out", "@c.png"}, "config",
			SIGINT, false}),
	[](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Moments, DisplayStop,
	::testing::Values(
		StopCase{"WindowBeforeTheFirstFrame", {"run", "ADDON", "--settings", "@none", "--window"},
			"start", SIGTERM, true},
		StopCase{"FullScreenMidRun", {"run", "ADDON", "--settings", "@none"}, "3", SIGHUP, true},
		StopCase{"PreviewWindow", {"preview", "ADDON", "--settings", "@none"}, "start", SIGQUIT, true},
		// A panel a signal ended stores nothing.
		StopCase{"PanelWindow", {"config", "ADDON", "--settings", "@s.settings"}, "config", SIGTERM, false}),
	[](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// A signal that was ignored when saverhost started (nohup, a background
// job) stays ignored: the run goes on to its end and writes its file.
// --fps's closing line ends a run a signal ends too: one that stops at its
// next frame, and one whose saver does not return in time, which the
// signal's own thread ends.
TEST(SaverhostStop, TheFrameRateIsSaidWhenASignalEndsTheRun)
{
	for (const bool released : {true, false}) {
		SCOPED_TRACE(released ? "stopped at the next frame" : "ended by the signal's thread");
		GatedRun run({"run", "ADDON", "--fps", "--frames", "20", "--out", "none", "--settings", "@s.settings"}, "5");
		ASSERT_TRUE(run.AtGate());
		run.Process().Signal(SIGTERM);
		if (released)
			run.Release();
		ASSERT_TRUE(run.Process().WaitExit(30s)) << "still running after the signal";
		EXPECT_EQ(run.Process().KilledBy(), SIGTERM) << run.Err();
		const std::string out = ReadAll(run.Scratch("out.txt"));
		// Held in the sixth frame's Draw: five drawn, or six once let go.
		const std::string drawn = released ? "(6 frames)\n" : "(5 frames)\n";
		EXPECT_NE(out.find(" frames per second " + drawn), std::string::npos) << out;
		EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
	}
}

TEST(SaverhostStop, AnIgnoredSignalStaysIgnored)
{
	GatedRun run(kGif, "5", {}, {SIGTERM, SIGHUP});
	ASSERT_TRUE(run.AtGate());
	run.Process().Signal(SIGTERM);
	run.Process().Signal(SIGHUP);
	run.Release();
	EXPECT_EQ(run.Process().WaitExit(30s), 0) << run.Err();
	EXPECT_EQ(ReadAll(run.Scratch("x.gif")).rfind("GIF89a", 0), 0u) << "no new GIF";
	EXPECT_TRUE(run.NoTemporaryFiles());
}

}  // namespace
