// SPDX-License-Identifier: MIT
// Bad command lines and bad input, run against the built saverhost: each
// ends with its exit status and one "saverhost:" line on standard error.

#include "SaverhostProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Starts the built saverhost, and in one test the hack program, as separate processes and judges
// them from outside by exit status, standard output, standard error and the files left behind. The
// fixture gives each test a scratch folder that serves both as the folder the program starts in
// and as the home of its settings, so relative names on a command line and the paths checked
// afterwards mean the same files. The larger tests walk a table of command lines, and their checks
// are EXPECT ones, so a failing row is reported and the remaining rows still run.
struct BadCase {
	// The words after the program name, so an empty list is saverhost started with nothing at all.
	std::vector<std::string> args;
	// 2 where the command line or an input file is refused, 1 where the add-on cannot be loaded,
	// is not a screen saver or refuses the colour space.
	int status;
	const char* mention;  // what the error line must name
};

// Google Test builds a new fixture for each TEST_F, so tests share no files. The runs inside one
// test do share the folder: what one table row leaves there is visible to the next.
class SaverhostCommandLine : public ::testing::Test {
protected:
	void SetUp() override
	{
		qktest::WriteAll(fScratch / "bad.settings",
			"# fine so far\namplitude int32 3\npause int32 99999999999\n");
		// The file exists and has a picture's name, so the run that uses it must fail on the
		// contents and not on a missing file.
		qktest::WriteAll(fScratch / "text.png", "not a picture\n");
		qktest::WriteAll(fScratch / "text-addon", "not a library\n");
		// A plain file standing where a folder is needed, for the outputs a-file/frames/ and
		// a-file/run.gif.
		qktest::WriteAll(fScratch / "a-file", "x");
	}

	using ProcessResult = qktest::ProcessResult;

	// SetUp does not create the config folder named here, so a test can tell from its mere
	// existence that a run stored settings.
	qktest::ProcessResult Run(const std::vector<std::string>& args)
	{
		// Never the user's own settings.
		return qktest::RunSaverhost(args, fScratch.Path(),
			{{"XDG_CONFIG_HOME", fScratch / "config"}});
	}

	qktest::ScratchFolder fScratch;
};

}  // namespace

TEST_F(SaverhostCommandLine, BadUsageAndBadInputEndWithOneErrorLine)
{
	// One word with an equals sign, so it fits into a row as a single argument; other rows give
	// the size as two words.
	const std::string small = "--size=16x8";
	// Left empty on purpose: the row with this folder as its screen must complain about the lack
	// of pictures, not about a missing path.
	std::filesystem::create_directories(fScratch / "pictures");
	// The size rows cover two limits. 16384x4097 is 67125248 pixels, just 16384 more than the
	// 67108864 of 8192x8192, so it is refused for its total. 99999x10 is only 999990 pixels and is
	// refused all the same, with a message that names the option instead of the total.
	const BadCase cases[] = {
		{{}, 2, "subcommand"},
		{{"walk"}, 2, "walk"},
		{{"run", "--bogus"}, 2, "--bogus"},
		{{"run", "--frames"}, 2, "--frames"},
		{{"run", "--set"}, 2, "--set"},
		{{"run", "--size", "12", "--out", "none"}, 2, "--size 12"},
		{{"run", "--size", "0x10", "--out", "none"}, 2, "--size 0x10"},
		{{"run", "--size", "10x-1", "--out", "none"}, 2, "--size 10x-1"},
		{{"run", "--size", "99999x10", "--out", "none"}, 2, "--size 99999x10"},
		{{"run", "--size", "16384x16384", "--out", "none"}, 2, "8192x8192 pixels in all"},
		{{"run", "--size", "16384x4097", "--out", "none"}, 2, "8192x8192 pixels in all"},
		{{"preview", "--size", "9000x9000", "--out", "p.png"}, 2, "8192x8192 pixels in all"},
		{{"run", "--size", "8x8x8", "--out", "none"}, 2, "--size 8x8x8"},
		{{"run", "--color-space", "rgb8", "--out", "none"}, 2, "rgb8"},
		{{"run", small, "--settings", "bad.settings", "--out", "none"}, 2, "bad.settings:3:"},
		{{"run", small, "--settings", ".", "--out", "none"}, 2, "."},
		{{"run", small, "--set", "amplitude", "--out", "none"}, 2, "--set amplitude"},
		{{"run", small, "--set", "amplitude=abc", "--out", "none"}, 2, "amplitude=abc"},
		{{"run", small, "--set", "=3", "--out", "none"}, 2, "=3"},
		{{"run", small, "--set", "pause=99999999999", "--out", "none"}, 2, "pause=99999999999"},
		{{"run", small, "--set", "bogus=3", "--out", "none"}, 2, "no setting \"bogus\""},
		{{"preview", "--set", "bogus=3", "--out", "p.png"}, 2, "no setting \"bogus\""},
		{{"run", small, "--bogus", "3", "--out", "none"}, 2, "--bogus: no such option"},
		{{"run", small, "--verbose", "./ok.so", "--out", "none"}, 2, "--verbose: no such option"},
		{{"run", small, "-verbose", "--out", "none"}, 2, "-verbose: no such option"},
		{{"config", "-bogus", "3", "--out", "c.png"}, 2, "-bogus: no such option"},
		{{"run", small, "-amplitude", "abc", "--out", "none"}, 2, "-amplitude abc"},
		{{"run", small, "--delay", "-1", "--out", "none"}, 2, "--delay -1"},
		{{"run", small, "--delay", "10000001", "--out", "none"}, 2, "--delay 10000001"},
		{{"run", small, "--screen", "x11", "--out", "none"}, 2, "--size"},
		{{"config", "--tab", "-1", "--out", "c.png"}, 2, "no page -1"},
		{{"config", "--tab", "two", "--out", "c.png"}, 2, "--tab two"},
		{{"config", "--settings", "no-such-folder/s.settings", "--out", "c.png"}, 2, "no-such-folder"},
		{{"run", small, "--frames", "0", "--out", "none"}, 2, "--frames 0"},
		{{"run", small, "--frames", "-4", "--out", "none"}, 2, "--frames -4"},
		{{"run", small, "--frames", "many", "--out", "none"}, 2, "--frames many"},
		{{"run", small, "--frames", "99999999999", "--out", "none"}, 2, "--frames 99999999999"},
		{{"run", small, "--out", "none", QK_ADDON_PATH, "second-addon"}, 2, "second-addon"},
		{{"run", small, "--out", "a-file/frames/"}, 2, "a-file/frames/"},
		{{"run", small, "--out", "no-such-folder/run.gif"}, 2, "no-such-folder"},
		{{"run", small, "--out", "a-file/run.gif"}, 2, "a-file"},
		{{"run", small, "--out", "one.png"}, 2, "one.png"},
		{{"run", "--screen", "missing.png", "--out", "none"}, 2, "missing.png"},
		{{"run", "--screen", "text.png", "--out", "none"}, 2, "text.png"},
		{{"run", "--screen", "pictures", "--out", "none"}, 2, "pictures: no picture file in the folder"},
		{{"run", "--duration", "0", "--out", "none"}, 2, "--duration 0"},
		{{"run", "--monitor", "left", "--out", "none"}, 2, "--monitor left"},
		{{"run", "--screen", "x11", "--monitor", "0", "--out", "none"}, 2, "--monitor 0: needs a display"},
		{{"run", small, "--window", "--fullscreen"}, 2, "--window and --fullscreen"},
		{{"run", small, "--root", "--out", "none"}, 2, "--out"},
		{{"run", small, "--window-id", "nope"}, 2, "--window-id nope"},
		{{"run", small, "--window-id", "0"}, 2, "--window-id 0"},
		{{"run", small, "--window=0x5"}, 2, "--window 0x5"},
		{{"run", small, "--window"}, 2, "--window: no display"},
		{{"run", small, "-root"}, 2, "--root: no X display"},
		{{"run", small, "--out", "none", "no-such-addon"}, 1, "no-such-addon"},
		{{"run", small, "--out", "none", "text-addon"}, 1, "text-addon"},
		{{"run", small, "--out", "none", QK_KITS_PATH}, 1, "instantiate_screen_saver"},
		{{"run", small, "--out", "none", "--color-space", "rgb24"}, 1, "refused"},
		{{"run", small, "--out", "none", "--color-space", "gray8"}, 1, "refused"},
	};
	for (const BadCase& c : cases) {
		// The command line put together again, so that a failure message shows which row it
		// belongs to.
		std::string line;
		for (const std::string& arg : c.args)
			line += arg + " ";
		qktest::ProcessResult result = Run(c.args);
		EXPECT_EQ(result.status, c.status) << line << "\n" << result.err;
		EXPECT_TRUE(qktest::IsOneSaverhostLine(result.err)) << line;
		// A substring search: the row fixes the part of the message that helps the user, such as
		// "bad.settings:3:", and leaves the rest of the wording free.
		EXPECT_NE(result.err.find(c.mention), std::string::npos) << line << "\n" << result.err;
		EXPECT_EQ(result.out, "") << line;
	}
	// Nothing was written by any of them.
	EXPECT_EQ(qktest::ReadAll(fScratch / "bad.settings"),
		"# fine so far\namplitude int32 3\npause int32 99999999999\n");
	EXPECT_FALSE(std::filesystem::exists(fScratch / "config"));
	// The name a run writes to when no --out is given, as in the row with just --bogus.
	EXPECT_FALSE(std::filesystem::exists(fScratch / "QK_Quaver.gif"));
	EXPECT_FALSE(std::filesystem::exists(fScratch / "one.png"));
	EXPECT_FALSE(std::filesystem::exists(fScratch / "c.png"));
	// A missing parent folder is reported, for settings as for output, and must not be created on
	// the way.
	EXPECT_FALSE(std::filesystem::exists(fScratch / "no-such-folder"));
}

// An empty value (an unset shell variable) is an error, never "not given":
// `--settings ""` must not fall back to the default file and overwrite it.
TEST_F(SaverhostCommandLine, AnEmptyValueIsAnError)
{
	// Any rewrite would show, even one with the same amplitude: a file stored by saverhost config
	// starts with a comment line and lists frequency and pause as well.
	const std::string stored = "amplitude int32 17\n";
	std::filesystem::create_directories(fScratch / "config/saverhost");
	qktest::WriteAll(fScratch / "config/saverhost/QK_Quaver.settings", stored);
	// Keeps a run short should an empty value be accepted by mistake. It is appended after the
	// row's own words, so for --size and --frames a good value follows the empty one, and the
	// empty one must still be an error.
	const std::vector<std::string> small = {"--size", "16x8", "--frames", "1"};
	const struct {
		std::vector<std::string> args;
		const char* mention;
	} cases[] = {
		{{"run", "--settings", "", "--out", "none"}, "--settings"},
		{{"run", "--out", ""}, "--out"},
		{{"run", "--size", "", "--out", "none"}, "--size"},
		{{"run", "--frames", "", "--out", "none"}, "--frames"},
		{{"run", "--window-id", ""}, "--window-id"},
		{{"run", "--screen", "", "--out", "none"}, "--screen"},
		{{"run", "--color-space", "", "--out", "none"}, "--color-space"},
		{{"run", "--delay", "", "--out", "none"}, "--delay"},
		{{"run", "--set", "", "--out", "none"}, "--set"},
		{{"run", "--amplitude", "", "--out", "none"}, "amplitude"},
		{{"run", "", "--out", "none"}, "ADDON"},
		{{"preview", "--settings", "", "--out", "p.png"}, "--settings"},
		{{"preview", "--out", ""}, "--out"},
		{{"preview", "--size", "", "--out", "p.png"}, "--size"},
		{{"config", "--settings", "", "--out", "c.png"}, "--settings"},
		{{"config", "--settings", "", "--set", "amplitude=2", "--out", "c.png"}, "--settings"},
		{{"config", "--out", ""}, "--out"},
		{{"config", "--size", "", "--out", "c.png"}, "--size"},
		{{"config", "--tab", "", "--out", "c.png"}, "--tab"},
	};
	for (const auto& c : cases) {
		std::string line;
		for (const std::string& arg : c.args)
			line += (arg.empty() ? "\"\"" : arg) + " ";
		std::vector<std::string> args = c.args;
		// The preview and config rows run exactly as written; --frames belongs to run.
		if (args[0] == "run")
			args.insert(args.end(), small.begin(), small.end());
		qktest::ProcessResult result = Run(args);
		EXPECT_EQ(result.status, 2) << line << "\n" << result.err;
		EXPECT_TRUE(qktest::IsOneSaverhostLine(result.err)) << line;
		EXPECT_NE(result.err.find(c.mention), std::string::npos) << line << "\n" << result.err;
	}
	EXPECT_EQ(qktest::ReadAll(fScratch / "config/saverhost/QK_Quaver.settings"), stored);
	// The names from the rows and the default output names, since an empty --out must not be taken
	// as a request for the default file either.
	for (const char* name : {"p.png", "c.png", "QK_Quaver.gif", "QK_Quaver-preview.png", "QK_Quaver-config.png"})
		EXPECT_FALSE(std::filesystem::exists(fScratch / name)) << name;
}

// The switches xscreensaver gives every hack are taken: -visual, -install
// and -mono do not change how saverhost draws, -display names the display.
TEST_F(SaverhostCommandLine, TheStandardHackSwitchesAreTaken)
{
	// Mixes the spellings: one dash or two, the value as the next word or after an equals sign.
	// The empty error output checked below means the switches are accepted without a warning.
	ProcessResult result = Run({"run", "--screen", "testcard", "--size", "16x8", "--frames", "1", "--out", "none",
		"-visual", "default", "-install", "-mono", "--visual=TrueColor", "-display", ":0"});
	EXPECT_EQ(result.status, 0) << result.err;
	EXPECT_EQ(result.err, "");
	// A display no server has: the attempt names it.
	result = Run({"run", "-root", "-display", ":7977", "-visual", "best"});
	EXPECT_EQ(result.status, 2) << result.err;
	EXPECT_EQ(result.err, "saverhost: cannot open display \":7977\"\n");
}

// A name the file system cannot hold is refused before anything is drawn:
// the saver is never made.
TEST_F(SaverhostCommandLine, ANameTooLongIsRefusedBeforeTheRun)
{
	// Common file systems allow 255 bytes in one name, so 300 is too long even before the
	// extension is added.
	const std::string name(300, 'a');
	// The element type is spelled out because a loop cannot deduce it from nested braces. The last
	// row has the long name as a folder below frames/, so creating folders one by one would leave
	// frames behind, which the check after the loop would find.
	for (const std::vector<std::string>& args : {
			std::vector<std::string>{"run", QK_GATED_SAVER_PATH, "--size", "16x8", "--frames", "3", "--out", name + ".gif"},
			std::vector<std::string>{"preview", QK_GATED_SAVER_PATH, "--out", name + ".png"},
			std::vector<std::string>{"config", QK_GATED_SAVER_PATH, "--out", name + ".png"},
			std::vector<std::string>{"run", QK_GATED_SAVER_PATH, "--size", "16x8", "--frames", "3", "--out",
				"frames/" + name + "/"}}) {
		SCOPED_TRACE(args[0] + " " + args.back().substr(0, 10));
		// A new folder for each row, so a marker left by one run cannot be blamed on the next.
		qktest::ScratchFolder gates;
		// Calls RunSaverhost directly because Run has no way to pass QK_GATE_DIR.
		ProcessResult result = qktest::RunSaverhost(args, fScratch.Path(),
			{{"XDG_CONFIG_HOME", fScratch / "config"}, {"QK_GATE_DIR", gates.Path()}});
		EXPECT_EQ(result.status, 2) << result.err;
		EXPECT_TRUE(qktest::IsOneSaverhostLine(result.err));
		EXPECT_NE(result.err.find("too long"), std::string::npos) << result.err;
		// The file "deleted" is the sign that a saver existed during the run; it is looked for
		// once the process has ended.
		EXPECT_FALSE(std::filesystem::exists(gates / "deleted")) << "the saver was made";
	}
	EXPECT_FALSE(std::filesystem::exists(fScratch / "frames"));
}

TEST_F(SaverhostCommandLine, HelpPrintsUsageAndSucceeds)
{
	// Help counts as success and goes to standard output, both alone and after a subcommand.
	for (const std::vector<std::string>& args :
		{std::vector<std::string>{"--help"}, std::vector<std::string>{"run", "--help"}}) {
		qktest::ProcessResult result = Run(args);
		EXPECT_EQ(result.status, 0);
		EXPECT_NE(result.out.find("run"), std::string::npos) << result.out;
	}
	qktest::ProcessResult result = Run({"run", "--help"});
	for (const char* option : {"--settings", "--set", "--screen", "--size", "--color-space",
		"--frames", "--out", "ADDON"})
		EXPECT_NE(result.out.find(option), std::string::npos) << option;
}

// As GNU programs do: the name, the project's version, the copyright and the
// licence on standard output, status 0; the hack takes it among its options.
TEST_F(SaverhostCommandLine, VersionPrintsTheVersionAndTheLicence)
{
	const std::string version = QK_PROJECT_VERSION;
	struct VersionCase {
		std::string program;
		std::vector<std::string> args;
		std::string first;
	};
	for (const VersionCase& c : {VersionCase{SAVERHOST_PATH, {"--version"}, "saverhost (QK Quaver) " + version},
			 VersionCase{QK_HACK_PATH, {"--version"}, "qk-quaver (QK Quaver) " + version},
			 VersionCase{QK_HACK_PATH, {"-root", "--version"}, "qk-quaver (QK Quaver) " + version}}) {
		SCOPED_TRACE(c.program);
		qktest::ProcessResult result = qktest::RunProgram(c.program, c.args, fScratch.Path());
		EXPECT_EQ(result.status, 0) << result.err;
		EXPECT_EQ(result.err, "");
		// Searching backwards from position 0 can match only at position 0, so this tests that the
		// output starts with the text.
		EXPECT_EQ(result.out.rfind(c.first + "\nCopyright (c) 2026 the QK Quaver developers\nLicense MIT ", 0), 0u)
			<< result.out;
		EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 3) << result.out;
	}
	// The help names the licence too.
	EXPECT_NE(Run({"--help"}).out.find("MIT licence"), std::string::npos);
}

TEST_F(SaverhostCommandLine, WithoutOutItWritesTheAddonsGifHereAndSaysSo)
{
	// Neither an add-on nor an output is named, so both defaults are used, and the file takes its
	// name from the add-on. The expected message has the canonical path, because the scratch
	// folder's own path may lead through a symbolic link.
	qktest::ProcessResult result = Run({"run", "--size", "24x16", "--frames", "3"});
	EXPECT_EQ(result.status, 0) << result.err;
	EXPECT_TRUE(std::filesystem::is_regular_file(fScratch / "QK_Quaver.gif"));
	EXPECT_TRUE(qktest::IsOneSaverhostLine(result.err));
	// In full, wherever the command was started (scripts/demo from another
	// folder).
	EXPECT_EQ(result.err, "saverhost: wrote 3 frames to "
		+ (std::filesystem::canonical(fScratch.Path()) / "QK_Quaver.gif").string() + "\n");
}

// Progress is for a user watching a terminal; in a log or a pipe it would be noise.
TEST_F(SaverhostCommandLine, ProgressGoesToStandardErrorOnlyWhenItIsATerminal)
{
	const std::vector<std::string> args = {"run", "--size", "24x16", "--frames", "7", "--out", "none"};
	// The same call as Run makes, except for the last argument, which makes standard error a
	// terminal. The two runs therefore differ in nothing else.
	qktest::ProcessResult result =
		qktest::RunSaverhost(args, fScratch.Path(), {{"XDG_CONFIG_HOME", fScratch / "config"}}, true);
	EXPECT_EQ(result.status, 0) << result.err;
	// Just the first and the last frame are required, so progress may skip frames in between.
	EXPECT_NE(result.err.find("frame 1 of 7"), std::string::npos) << result.err;
	EXPECT_NE(result.err.find("frame 7 of 7"), std::string::npos) << result.err;
	EXPECT_EQ(result.out, "");

	result = Run(args);
	EXPECT_EQ(result.status, 0) << result.err;
	EXPECT_EQ(result.err, "");
	EXPECT_EQ(result.out, "");
}
