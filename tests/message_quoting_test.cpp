// SPDX-License-Identifier: MIT
// Names and outside words in saverhost's messages: quoted as GNU ls quotes
// them (checked against ls itself), so that none reaches the terminal raw.

#include "SaverhostProcess.h"
#include "TestFiles.h"

#include "core/Quoting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qktest;
using saverhost::DoubleQuoted;
using saverhost::QuotedName;
using saverhost::QuotedText;

// What ls prints for each name, one line each, in the names' order.
std::vector<std::string> LsQuoted(const std::vector<std::string>& names, const std::string& style)
{
	ScratchFolder folder;
	std::vector<std::string> args = {"-d", "-U", "-1", "--quoting-style=" + style, "--"};
	for (const std::string& name : names) {
		WriteAll(folder / name, "");
		args.push_back(name);
	}
	const ProcessResult listed = RunProgram("/bin/ls", args, folder.Path(), {{"LC_ALL", "C.UTF-8"}});
	EXPECT_EQ(listed.status, 0) << listed.err;
	std::vector<std::string> lines;
	std::istringstream out(listed.out);
	for (std::string line; std::getline(out, line);)
		lines.push_back(line);
	return lines;
}

// Names a shell or a terminal reads as more than their letters, and names
// of random bytes from a set of the troublesome ones.
std::vector<std::string> NamesToQuote()
{
	std::vector<std::string> names = {"plain.png", "a b", "a'b", "a'b c", "'", "''", "a'b$c", "a\nb",
		"evil\x1b]0;TITLE\a\x1b[2J.png", "x\nsaverhost: forged.png", "~x", "x~", "#x", "x#", "=a", "a=b",
		"{", "}", "{}", "a{'", "-x", "\xff\xfe", "\xc3\xa9t\xc3\xa9", "\xc3\xa9'", "\t", "\x7f", "\xc2\x85",
		"\xe2\x82", "\xe2\x82\xac", "\xef\xbf\xbe", "\xf4\x90\x80\x80", "\xc0\x80", "\xed\xa0\x80",
		"\xe2\x80\x8b'", "a\\b", "\\\n", "a\"b", "\n'", "'\n", "a%+,-.:@]_'", "Z0'"};
	const std::string alphabet = std::string("ab'\" \\$#~{}=!?*\n\t\x1b\x7f\xc3\xa9\xff\x80\xe2\x82\xac.");
	std::mt19937 random(28);
	for (int i = 0; i < 400; i++) {
		std::string name;
		const int length = 1 + int(random() % 7);
		for (int j = 0; j < length; j++)
			name += alphabet[random() % alphabet.size()];
		if (name != "." && name != "..")
			names.push_back(name);
	}
	return names;
}

// Whether a name holds a single quote and a character ls escapes: there
// ls 9.1 writes what a shell reads as another name (for "\177'" it writes
// '\177'\''', a backslash and three digits), and the quoting here keeps to
// the rule it follows everywhere else.
bool LsMisquotes(const std::string& name)
{
	return name.find('\'') != std::string::npos && QuotedText(name) != name;
}

TEST(MessageQuoting, NamesAreQuotedAsGnuLsQuotesThem)
{
	const std::vector<std::string> names = NamesToQuote();
	const std::vector<std::string> shell = LsQuoted(names, "shell-escape");
	const std::vector<std::string> c = LsQuoted(names, "c");
	ASSERT_EQ(shell.size(), names.size());
	ASSERT_EQ(c.size(), names.size());
	// A shell given the quoted name reads the name back, byte for byte.
	std::string script;
	for (const std::string& name : names)
		script += "printf '%s\\0' " + QuotedName(name) + "\n";
	ScratchFolder scratch;
	const ProcessResult read = RunProgram("/bin/bash", {"-c", script}, scratch.Path(), {{"LC_ALL", "C.UTF-8"}});
	std::string expected;
	for (const std::string& name : names)
		expected += name + '\0';
	EXPECT_EQ(read.out, expected);
	int compared = 0;
	for (size_t i = 0; i < names.size(); i++) {
		EXPECT_EQ(DoubleQuoted(names[i]), c[i]) << "name " << c[i];
		if (LsMisquotes(names[i]))
			continue;
		EXPECT_EQ(QuotedName(names[i]), shell[i]) << "name " << c[i];
		compared++;
	}
	EXPECT_GT(compared, 300);
	EXPECT_EQ(QuotedName(""), "''");
	// Outside text is left as it is while it holds nothing to escape.
	EXPECT_EQ(QuotedText("x11 not available"), "x11 not available");
	EXPECT_EQ(QuotedText("bad\x1b[2J"), "'bad'$'\\033''[2J'");
	EXPECT_EQ(saverhost::PrintableLine("a\x1b[2J\xff\n\xc3\xa9"), "a\\033[2J\\377\\n\xc3\xa9");
}

// Every line saverhost wrote is one of its own, and no byte of it talks to
// the terminal.
::testing::AssertionResult OnlySaverhostLines(const std::string& err)
{
	if (err.empty() || err.back() != '\n')
		return ::testing::AssertionFailure() << "no whole line: " << err;
	std::istringstream lines(err);
	for (std::string line; std::getline(lines, line);) {
		if (line.rfind("saverhost: ", 0) != 0)
			return ::testing::AssertionFailure() << "a line not saverhost's: " << DoubleQuoted(line);
		for (char c : line) {
			const unsigned char u = static_cast<unsigned char>(c);
			if (u < 0x20 || u == 0x7f)
				return ::testing::AssertionFailure() << "a control character in " << DoubleQuoted(line);
		}
	}
	return ::testing::AssertionSuccess();
}

struct NameCase {
	const char* what;
	std::vector<std::string> args;  // after "run"; NAME stands for the name, DIR for the scratch folder
	std::string named;              // the path the message names; NAME and DIR as above
};

TEST(MessageQuoting, NoNameOrWordReachesTheTerminalRaw)
{
	const std::string evil = "evil\x1b]0;TITLE\a\x1b[2J";
	const std::string forged = "x\nsaverhost: forged";
	for (const std::string& name : {evil, forged}) {
		ScratchFolder scratch;
		const std::string dir = scratch.Path();
		std::filesystem::create_directories(scratch / "pictures");
		WriteAll(scratch / ("pictures/" + name + ".png"), "not a picture at all");
		WriteAll(scratch / (name + ".settings"), "amplitude int32 x\n");
		const std::vector<NameCase> cases = {
			{"a damaged picture in the folder", {QK_ADDON_PATH, "--screen", "DIR/pictures"}, "DIR/pictures/NAME.png"},
			{"a damaged picture file", {QK_ADDON_PATH, "--screen", "DIR/pictures/NAME.png"}, "DIR/pictures/NAME.png"},
			{"a missing picture file", {QK_ADDON_PATH, "--screen", "DIR/NAME.jpg"}, "DIR/NAME.jpg"},
			{"a file in a missing folder", {QK_ADDON_PATH, "--out", "DIR/NAME/x.gif"}, "DIR/NAME/x.gif"},
			{"no such output", {QK_ADDON_PATH, "--out", "DIR/NAME.tiff"}, "DIR/NAME.tiff"},
			{"a bad settings file", {QK_ADDON_PATH, "--settings", "DIR/NAME.settings"}, "DIR/NAME.settings"},
			{"a missing add-on", {"DIR/NAME.so"}, "DIR/NAME.so"},
			{"a size", {QK_ADDON_PATH, "--size", "NAME"}, "NAME"},
			{"an option", {QK_ADDON_PATH, "--NAME"}, ""},
		};
		const auto put = [&](std::string text) {
			for (const auto& [word, value] : {std::pair<std::string, std::string>{"NAME", name}, {"DIR", dir}}) {
				for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + value.size()))
					text.replace(at, word.size(), value);
			}
			return text;
		};
		for (const NameCase& c : cases) {
			SCOPED_TRACE(std::string(c.what) + ", named " + DoubleQuoted(name));
			std::vector<std::string> args = {"run"};
			for (const std::string& arg : c.args)
				args.push_back(put(arg));
			for (const char* more : {"--frames", "1"})
				args.push_back(more);
			const ProcessResult result = RunSaverhost(args, dir, {{"XDG_CONFIG_HOME", scratch / "config"}});
			EXPECT_NE(result.status, 0) << result.err;
			EXPECT_TRUE(OnlySaverhostLines(result.err));
			EXPECT_NE(result.err.rfind("saverhost: forged", 0), 0u) << result.err;
			EXPECT_EQ(result.err.find("\nsaverhost: forged"), std::string::npos) << result.err;
			if (c.named.empty())
				continue;
			const std::string named = put(c.named);
			const std::string quoted = c.named == "NAME" ? QuotedText(named) : QuotedName(named);
			EXPECT_NE(result.err.find(quoted), std::string::npos) << "no " << quoted << " in " << result.err;
		}
	}
}

}  // namespace
