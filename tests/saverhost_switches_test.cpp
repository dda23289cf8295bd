// SPDX-License-Identifier: MIT
// A switch per setting, the xscreensaver way: -NAME N, --NAME N and
// --NAME=N stand for --set NAME=N in every command, and reach the add-on.

#include "GifDecode.h"
#include "SaverhostProcess.h"
#include "Settings.h"
#include "commands/ConfigCommand.h"
#include "commands/PreviewCommand.h"
#include "commands/RunCommand.h"
#include "commands/SettingSwitches.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using Words = std::vector<std::string>;

struct ExpandCase {
	Words given;  // after "saverhost"
	Words expected;
};

TEST(SettingSwitches, BecomeSetsAndXStyleOptionsBecomeOurs)
{
	CLI::App app;
	saverhost::AddRunCommand(app);
	saverhost::AddPreviewCommand(app);
	saverhost::AddConfigCommand(app);
	const ExpandCase cases[] = {
		{{"run", "-root", "-amplitude", "12"}, {"run", "--root", "--set", "amplitude=12"}},
		{{"run", "--frequency=4", "--pause", "-3"}, {"run", "--set", "frequency=4", "--set", "pause=-3"}},
		{{"preview", "-window-id", "0x2a", "-fps"}, {"preview", "--window-id", "0x2a", "--fps"}},
		{{"config", "-tab", "-1", "--set", "pause=2"}, {"config", "--tab", "-1", "--set", "pause=2"}},
		// A known option's value goes through as written, dashes and all.
		{{"run", "--out", "-frames.gif", "--settings", "--odd"}, {"run", "--out", "-frames.gif", "--settings", "--odd"}},
		// Without a value a word stays for the parser to refuse.
		{{"run", "--bogus"}, {"run", "--bogus"}},
		{{"run", "--bogus", "--frames", "2"}, {"run", "--bogus", "--frames", "2"}},
		// Single letters, numbers and what follows "--" are left alone.
		{{"run", "-h", "--", "-amplitude", "3"}, {"run", "-h", "--", "-amplitude", "3"}},
		// Not a command: nothing to know the options of.
		{{"-amplitude", "3"}, {"-amplitude", "3"}},
	};
	for (const ExpandCase& c : cases) {
		Words given = {"saverhost"}, expected = {"saverhost"};
		given.insert(given.end(), c.given.begin(), c.given.end());
		expected.insert(expected.end(), c.expected.begin(), c.expected.end());
		EXPECT_EQ(saverhost::ExpandSwitches(app, given), expected) << ::testing::PrintToString(c.given);
	}
}

class SaverhostSwitches : public ::testing::Test {
protected:
	qktest::ProcessResult Run(const Words& args)
	{
		return qktest::RunSaverhost(args, fScratch.Path(), {{"XDG_CONFIG_HOME", fScratch / "config"}});
	}
	qktest::ScratchFolder fScratch;
};

TEST_F(SaverhostSwitches, ReachTheAddOnAsItsSettings)
{
	// The panel stores what the switches moved.
	qktest::ProcessResult stored = Run({"config", "--settings", "s.settings", "-amplitude", "7",
		"--frequency=9", "--pause", "2", "--out", "panel.png"});
	ASSERT_EQ(stored.status, 0) << stored.err;
	EXPECT_EQ(qktest::ReadAll(fScratch / "s.settings"),
		"# saverhost settings for QK_Quaver\namplitude int32 7\nfrequency int32 9\npause int32 2\n");

	// A run with switches draws what the same run with --set draws.
	const Words common = {"run", "--size", "40x30", "--frames", "40", "--settings", "none"};
	Words bySwitch = common, bySet = common;
	bySwitch.insert(bySwitch.end(), {"-amplitude", "3", "--frequency", "20", "--out", "switch.gif"});
	bySet.insert(bySet.end(), {"--set", "amplitude=3", "--set", "frequency=20", "--out", "set.gif"});
	Words plain = common;
	plain.insert(plain.end(), {"--out", "plain.gif"});
	for (const Words& args : {bySwitch, bySet, plain})
		ASSERT_EQ(Run(args).status, 0) << ::testing::PrintToString(args);
	EXPECT_EQ(qktest::ReadAll(fScratch / "switch.gif"), qktest::ReadAll(fScratch / "set.gif"));
	EXPECT_NE(qktest::ReadAll(fScratch / "switch.gif"), qktest::ReadAll(fScratch / "plain.gif"));
}

TEST_F(SaverhostSwitches, HelpListsTheAddOnsSettingsWithTheirDefaults)
{
	for (const char* command : {"run", "preview", "config"}) {
		qktest::ProcessResult help = Run({command, "--help"});
		EXPECT_EQ(help.status, 0) << help.err;
		for (const QK_Setting& setting : kQKSettings) {
			const std::string line = std::string("--") + setting.key + " N";
			size_t at = help.out.find(line);
			ASSERT_NE(at, std::string::npos) << command << " " << line << "\n" << help.out;
			const std::string rest = help.out.substr(at, help.out.find('\n', at) - at);
			EXPECT_NE(rest.find("default " + std::to_string(setting.fallback)), std::string::npos) << rest;
		}
		// The real paths, not patterns.
		EXPECT_NE(help.out.find("(default: " + fScratch / "config/saverhost/QK_Quaver.settings" + ")"),
			std::string::npos) << help.out;
	}
}

// --delay slows a run down and never speeds it up: a GIF plays at the
// slower pace (5 cs a frame for 50 ms), and a delay below the add-on's tick
// keeps the tick's pace (every second frame at 2 cs).
TEST_F(SaverhostSwitches, DelaySlowsTheRunButNeverBelowTheTick)
{
	const Words common = {"run", "--size", "16x12", "--frames", "6", "--settings", "none"};
	for (const auto& [delay, frames, centiseconds] :
		{std::tuple<const char*, size_t, int>{"50000", 6, 5}, {"3000", 3, 2}}) {
		Words args = common;
		args.insert(args.end(), {"--delay", delay, "--out", "slow.gif"});
		qktest::ProcessResult run = Run(args);
		ASSERT_EQ(run.status, 0) << run.err;
		qktest::Decoded gif = qktest::Decode(fScratch / "slow.gif");
		EXPECT_EQ(gif.delays, std::vector<int>(frames, centiseconds)) << "--delay " << delay;
	}
}

}  // namespace
