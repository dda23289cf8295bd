// SPDX-License-Identifier: MIT
// The build's check of saverhost's layout: folders that never include each
// other, Xlib and SDL each kept in its folder, short functions.

#include "SaverhostProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Case {
	const char* name;
	std::vector<std::pair<const char*, std::string>> files;  // a scratch host tree
	const char* complaint;                                    // empty: it passes
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
	return out << c.name;
}

// Run from a folder of its own: the output files it leaves while it runs
// must not land in the source tree, which other tests read meanwhile.
qktest::ProcessResult Check(const std::string& host)
{
	qktest::ScratchFolder where;
	return qktest::RunProgram(QK_PYTHON, {QK_HOST_LAYOUT_CHECK, host}, where.Path());
}

// A function whose body has this many lines.
std::string FunctionOf(int lines)
{
	std::string text = "int Long()\n{\n";
	for (int i = 0; i < lines - 1; i++)
		text += "\tint a" + std::to_string(i) + " = 0;\n";
	return text + "\treturn 0;\n}\n";
}

TEST(HostLayoutTree, SaverhostAsBuiltPasses)
{
	qktest::ProcessResult result = Check(QK_SOURCE_DIR "/host/saverhost");
	EXPECT_EQ(result.status, 0) << result.err;
	EXPECT_EQ(result.err, "");
}

class HostLayout : public ::testing::TestWithParam<Case> {};

TEST_P(HostLayout, ChecksTheLayers)
{
	const Case& c = GetParam();
	qktest::ScratchFolder folder;
	for (const auto& [name, text] : c.files) {
		std::filesystem::create_directories(std::filesystem::path(folder / name).parent_path());
		folder.Write(name, text);
	}
	qktest::ProcessResult result = Check(folder.Path());
	if (*c.complaint == '\0') {
		EXPECT_EQ(result.status, 0) << result.err;
		return;
	}
	EXPECT_EQ(result.status, 1);
	EXPECT_NE(result.err.find(c.complaint), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Trees, HostLayout, ::testing::Values(
	Case{"LayersPointOneWay", {{"core/A.h", ""}, {"x11/B.h", "#include \"core/A.h\"\n"},
		{"sdl/C.cpp", "#include \"x11/B.h\"\n#include <SDL2/SDL.h>\n"}}, ""},
	Case{"TwoFoldersIncludeEachOther", {{"core/A.h", "#include \"io/B.h\"\n"}, {"io/B.h", "#include \"core/A.h\"\n"}},
		"folders that include each other: core, io"},
	Case{"ALoopRoundThreeFolders", {{"core/A.h", "#include \"io/B.h\"\n"}, {"io/B.h", "#include \"x11/C.h\"\n"},
		{"x11/C.h", "#include \"core/A.h\"\n"}}, "folders that include each other: core, io, x11"},
	Case{"OutputsFoldersAreTwo", {{"outputs/display/A.h", "#include \"outputs/files/B.h\"\n"},
		{"outputs/files/B.h", "#include \"outputs/display/A.h\"\n"}}, "outputs/display, outputs/files"},
	Case{"XlibOutsideX11", {{"sources/A.cpp", "#include <X11/Xlib.h>\n"}}, "sources/A.cpp: includes <X11/Xlib.h>"},
	Case{"SdlOutsideSdl", {{"x11/A.cpp", "#include <SDL2/SDL.h>\n"}}, "x11/A.cpp: includes <SDL2/SDL.h>"},
	Case{"AHeaderThatBringsXlibAlong", {{"x11/A.h", "#include <X11/Xlib.h>\n"},
		{"run/B.cpp", "#include \"x11/A.h\"\n"}}, "run/B.cpp: x11/A.h brings in <X11/...>"},
	Case{"SdlMayUseTheX11Presenter", {{"x11/A.h", "#include <X11/Xlib.h>\n"}, {"sdl/B.cpp", "#include \"x11/A.h\"\n"}}, ""},
	Case{"AFunctionOfSixtyLines", {{"core/A.cpp", FunctionOf(60)}}, ""},
	Case{"AFunctionOfSixtyOneLines", {{"core/A.cpp", FunctionOf(61)}},
		"core/A.cpp:1: a function of 61 lines (at most 60)"}),
	[](const auto& info) { return std::string(info.param.name); });

}  // namespace
