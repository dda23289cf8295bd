// SPDX-License-Identifier: MIT
// The manual pages: they format without a warning, and they name every
// option the programs take, so that neither drifts from the other.

#include "SaverhostProcess.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace {

using qktest::ProcessResult;

const char* const kPages[] = {QK_SOURCE_DIR "/docs/man/saverhost.1", QK_SOURCE_DIR "/docs/man/qk-quaver.6"};

// The page's source with groff's escaped dashes as the reader sees them.
std::string Plain(const std::string& path)
{
	std::string text = qktest::ReadAll(path);
	for (size_t at; (at = text.find("\\-")) != std::string::npos;)
		text.erase(at, 1);
	return text;
}

// Every long option a --help lists.
std::set<std::string> OptionsInHelp(const std::string& help)
{
	std::set<std::string> options;
	const std::regex option("(--[a-z][-a-z]*)");
	for (std::sregex_iterator m(help.begin(), help.end(), option), end; m != end; ++m)
		options.insert((*m).str(1));
	return options;
}

TEST(ManPages, FormatWithoutAWarning)
{
	qktest::ScratchFolder scratch;
	for (const char* page : kPages) {
		ProcessResult groff = qktest::RunProgram("/usr/bin/env", {"groff", "-ww", "-z", "-man", page},
			scratch.Path());
		EXPECT_EQ(groff.status, 0) << page << "\n" << groff.err;
		EXPECT_EQ(groff.err, "") << page;
		// mandoc's lint is stricter still, where it is installed.
		ProcessResult mandoc = qktest::RunProgram("/usr/bin/env", {"mandoc", "-Tlint", "-W", "style", page},
			scratch.Path());
		if (mandoc.status != 127) {
			EXPECT_EQ(mandoc.out + mandoc.err, "") << page;
		}
	}
}

TEST(ManPages, NameEveryOptionOfEveryCommand)
{
	qktest::ScratchFolder scratch;
	const std::string saverhost = Plain(kPages[0]);
	for (const char* command : {"run", "preview", "config"}) {
		ProcessResult help = qktest::RunSaverhost({command, "--help"}, scratch.Path());
		ASSERT_EQ(help.status, 0) << help.err;
		for (const std::string& option : OptionsInHelp(help.out))
			EXPECT_NE(saverhost.find(option), std::string::npos) << command << " " << option;
	}
	for (const char* option : {"SAVERHOST_ADDON_PATH", "XSCREENSAVER_WINDOW",
			 "EXIT STATUS", "SETTINGS FILE", "ENVIRONMENT", "FILES"})
		EXPECT_NE(saverhost.find(option), std::string::npos) << option;

	// The hack's page names every switch its settings dialog writes.
	const std::string hack = Plain(kPages[1]);
	const std::string xml = qktest::ReadAll(QK_SOURCE_DIR "/host/saverhost/xscreensaver/qk-quaver.xml");
	const std::regex arg("arg(?:-set)?=\"(--[a-z]+)");
	size_t found = 0;
	for (std::sregex_iterator m(xml.begin(), xml.end(), arg), end; m != end; ++m, ++found)
		EXPECT_NE(hack.find((*m).str(1)), std::string::npos) << (*m).str(1);
	EXPECT_GE(found, 5u);
	EXPECT_NE(hack.find("\"QK Quaver\"  qk-quaver --root"), std::string::npos);
}

}  // namespace
