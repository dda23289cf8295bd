// SPDX-License-Identifier: MIT
// An add-on that throws from its factory or a hook, a std::exception or
// anything else: saverhost ends with status 1 and one line that names the
// add-on, the hook and what was thrown, in every command.

#include "SaverhostProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qktest;

struct ThrowCase {
	std::vector<std::string> command;
	const char* hook;  // QK_THROW_IN
	const char* named; // what the line calls the hook
};

TEST(SaverhostThrowingAddon, EndsWithStatusOneAndNamesTheAddon)
{
	const std::vector<std::string> run = {"run", QK_THROWING_SAVER_PATH, "--screen", "testcard", "--size", "16x8",
		"--frames", "2", "--out", "none"};
	const std::vector<std::string> preview = {"preview", QK_THROWING_SAVER_PATH, "--out", "p.png"};
	const std::vector<std::string> config = {"config", QK_THROWING_SAVER_PATH, "--out", "c.png"};
	const ThrowCase cases[] = {
		{run, "factory", "instantiate_screen_saver"},
		{run, "start", "StartSaver"},
		{run, "draw", "Draw"},
		{run, "stop", "StopSaver"},
		{preview, "factory", "instantiate_screen_saver"},
		{preview, "start", "StartSaver"},
		{preview, "draw", "Draw"},
		{config, "factory", "instantiate_screen_saver"},
		{config, "config", "StartConfig"},
		{config, "save", "SaveState"},
	};
	for (const ThrowCase& c : cases) {
		for (const std::string what : {"exception", "int"}) {
			SCOPED_TRACE(c.command[0] + ", " + c.hook + ", " + what);
			ScratchFolder scratch;
			std::vector<std::string> args = c.command;
			args.insert(args.end(), {"--settings", scratch / "s.settings"});
			ProcessResult result = RunSaverhost(args, scratch.Path(),
				{{"QK_THROW_IN", c.hook}, {"QK_THROW_WHAT", what}});
			EXPECT_EQ(result.status, 1) << result.err;
			EXPECT_TRUE(IsOneSaverhostLine(result.err));
			EXPECT_NE(result.err.find("ThrowingSaver"), std::string::npos) << result.err;
			EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
			EXPECT_NE(result.err.find(what == "int" ? "int" : "thrown by the test"), std::string::npos)
				<< result.err;
			EXPECT_FALSE(std::filesystem::exists(scratch / "s.settings")) << "settings stored";
			EXPECT_FALSE(std::filesystem::exists(scratch / "p.png")) << "preview written";
		}
	}
}

}  // namespace
