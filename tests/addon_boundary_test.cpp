// SPDX-License-Identifier: MIT
// The build's check that the add-on includes only the platform's headers and
// the C++ standard library, and is compiled with no other include folder.

#include "SaverhostProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

struct Case {
	const char* name;
	const char* source;       // one file of a scratch add-on
	const char* includePath;  // extra include folder, relative to the tree
	const char* complaint;    // what the check must say; empty: it passes
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
	return out << c.name;
}

// Run from a folder of its own: the output files it leaves while it runs
// must not land in the source tree, which other tests read meanwhile.
qktest::ProcessResult Check(const std::string& sources, const std::string& includePath)
{
	qktest::ScratchFolder where;
	return qktest::RunProgram(QK_PYTHON,
		{QK_ADDON_INCLUDE_CHECK, sources, QK_PLATFORM_INCLUDE, includePath}, where.Path());
}

class AddonBoundary : public ::testing::TestWithParam<Case> {};

TEST(AddonBoundaryTree, TheAddonAsBuiltPasses)
{
	qktest::ProcessResult result = Check(QK_SOURCE_DIR "/addon", QK_ADDON_INCLUDE_PATH);
	EXPECT_EQ(result.status, 0) << result.err;
	EXPECT_EQ(result.err, "");
}

TEST_P(AddonBoundary, ChecksEveryInclude)
{
	const Case& c = GetParam();
	qktest::ScratchFolder folder;
	folder.Write("Local.h", "#pragma once\n");
	folder.Write("Saver.cpp", std::string("#include \"Local.h\"\n#include <Bitmap.h>\n") + c.source);
	std::string includePath = folder.Path() + ":" + QK_PLATFORM_INCLUDE;
	if (*c.includePath != '\0')
		includePath += std::string(":") + QK_SOURCE_DIR + "/" + c.includePath;

	qktest::ProcessResult result = Check(folder.Path(), includePath);
	if (*c.complaint == '\0') {
		EXPECT_EQ(result.status, 0) << result.err;
		return;
	}
	EXPECT_EQ(result.status, 1);
	EXPECT_NE(result.err.find(c.complaint), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Includes, AddonBoundary, ::testing::Values(
	Case{"PlatformAndStandardHeaders", "#include <ScreenSaver.h>\n#include <cmath>\n#include <vector>\n", "", ""},
	Case{"QuotedPlatformHeader", "#include \"View.h\"\n", "", ""},
	Case{"HostSideHeader", "#include <host/MainScreen.h>\n", "",
		"Saver.cpp:3: <host/MainScreen.h> is neither a platform header"},
	Case{"DesktopLibrary", "  #  include <X11/Xlib.h> // for the display\n", "",
		"Saver.cpp:3: <X11/Xlib.h>"},
	Case{"PosixHeader", "#include <unistd.h>\n", "", "<unistd.h>"},
	Case{"PathOutOfTheAddon", "#include \"../host/Pixels.h\"\n", "",
		"Saver.cpp:3: \"../host/Pixels.h\" is not a file of the add-on"},
	Case{"PathOutOfThePlatformFolder", "#include <../host-include/host/Pixels.h>\n", "",
		"<../host-include/host/Pixels.h>"},
	Case{"IncludeByMacro", "#include HEADER\n", "", "cannot tell what HEADER includes"},
	Case{"HostIncludeFolder", "", "host/kits/host-include", "host-include is neither the add-on's"}),
	[](const auto& info) { return std::string(info.param.name); });

}  // namespace
