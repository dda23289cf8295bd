// SPDX-License-Identifier: MIT
// saverhost's layers: the build's check of the sources against Layers.txt
// (who includes whom, whose library headers, short functions), and the
// build's own targets, which do not compile what the table forbids.

#include "SaverhostProcess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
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

// A function whose body has this many lines, its brace on a line of its own.
std::string FunctionBody(int lines)
{
	std::string text;
	for (int i = 0; i < lines - 1; i++)
		text += "\tint a" + std::to_string(i) + " = 0;\n";
	return text + "\treturn 0;\n}\n";
}

std::string FunctionOf(int lines)
{
	return "int Long()\n{\n" + FunctionBody(lines);
}

// The same, written "int Long() {".
std::string BraceOnSignature(int lines)
{
	return "int Long(int a, int b) {\n" + FunctionBody(lines);
}

// Every line one tab further in.
std::string Indented(const std::string& text)
{
	std::string out = "\t";
	for (size_t i = 0; i < text.size(); i++)
		out += text[i] == '\n' && i + 1 < text.size() ? std::string("\n\t") : std::string(1, text[i]);
	return out;
}

// A table of values at namespace scope, this many lines long.
std::string TableOf(int lines)
{
	std::string text = "const int kTable[] = {\n";
	for (int i = 0; i < lines; i++)
		text += "\tSquare(" + std::to_string(i) + "),\n";
	return text + "};\n";
}

TEST(HostLayoutTree, SaverhostAsBuiltPasses)
{
	qktest::ProcessResult result = Check(QK_SOURCE_DIR "/host/saverhost");
	EXPECT_EQ(result.status, 0) << result.err;
	EXPECT_EQ(result.err, "");
}

// The tour shows the table the build and the checker read: its rows, their
// folders, what each may include and its libraries, as Layers.txt has them.
using Layer = std::pair<std::string, std::string>;  // may include, libraries: as the table writes them

std::map<std::string, Layer> LayersFile(const std::string& text)
{
	std::map<std::string, Layer> layers;
	std::istringstream lines(text);
	for (std::string line; std::getline(lines, line);) {
		std::istringstream words(line);
		std::string folder, below, libraries;
		if (line.empty() || line[0] == '#' || !(words >> folder >> below >> libraries))
			continue;
		layers[folder] = {below, libraries};
	}
	return layers;
}

// "`a`, `b`" as "a,b"; "-" as it is.
std::string Listed(const std::string& cell)
{
	std::string out;
	for (char c : cell) {
		if (c == ' ' || c == '`')
			continue;
		out += c;
	}
	return out;
}

std::map<std::string, Layer> ToursTable(const std::string& text)
{
	std::map<std::string, Layer> layers;
	const size_t from = text.find("### Inside `host/saverhost/`");
	const size_t to = text.find("### ", from + 1);
	std::istringstream lines(text.substr(from, to - from));
	for (std::string line; std::getline(lines, line);) {
		if (line.rfind("| `", 0) != 0)
			continue;
		std::vector<std::string> cells;
		size_t at = 1;
		for (size_t bar; (bar = line.find(" |", at)) != std::string::npos; at = bar + 2)
			cells.push_back(line.substr(at, bar - at));
		if (cells.size() == 4)
			layers[Listed(cells[0])] = {Listed(cells[2]), Listed(cells[3])};
	}
	return layers;
}

TEST(HostLayoutTree, TheTourShowsTheTable)
{
	const std::map<std::string, Layer> file =
		LayersFile(qktest::ReadAll(QK_SOURCE_DIR "/host/saverhost/Layers.txt"));
	const std::map<std::string, Layer> tour = ToursTable(qktest::ReadAll(QK_SOURCE_DIR "/docs/architecture.md"));
	EXPECT_GT(file.size(), 10u);
	EXPECT_EQ(tour, file);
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

// The scratch trees' table: a few folders, each with what it may include and
// use.
const char* const kTable =
	"# folder may-include libraries\n"
	"core      -              -\n"
	"io        core           png\n"
	"sources   io             -\n"
	"files     io             -\n"
	"sdl       core           sdl\n"
	"x11       sdl            x11\n"
	"run       files,sources,x11 -\n"
	"commands  run            cli11\n"
	".         commands       cli11\n";

// A file of the scratch tree: its table's, unless the case gives its own.
Case WithTable(Case c)
{
	for (const auto& [name, text] : c.files) {
		if (std::string(name) == "Layers.txt")
			return c;
	}
	c.files.insert(c.files.begin(), {"Layers.txt", kTable});
	return c;
}

INSTANTIATE_TEST_SUITE_P(Trees, HostLayout, ::testing::Values(
	WithTable({"LayersPointDown", {{"core/A.h", ""}, {"io/B.h", "#include \"core/A.h\"\n"},
		{"run/C.cpp", "#include \"io/B.h\"\n#include \"x11/D.h\"\n"}, {"x11/D.h", "#include \"sdl/E.h\"\n"},
		{"sdl/E.h", ""}, {"sdl/E.cpp", "#include <SDL2/SDL.h>\n"}, {"commands/F.cpp", "#include <CLI/CLI.hpp>\n"},
		{"G.cpp", "#include \"commands/F.h\"\n"}, {"commands/F.h", ""}}, ""}),
	WithTable({"AFolderIncludesOneAboveIt", {{"core/A.h", "#include \"io/B.h\"\n"}, {"io/B.h", ""}},
		"core/A.h: includes \"io/B.h\", but core/ may not include io/"}),
	WithTable({"AFolderIncludesOneBesideIt", {{"files/A.cpp", "#include \"sources/B.h\"\n"}, {"sources/B.h", ""}},
		"files/A.cpp: includes \"sources/B.h\", but files/ may not include sources/"}),
	WithTable({"TheLowerBackEndIncludesTheHigher", {{"sdl/A.cpp", "#include \"x11/B.h\"\n"}, {"x11/B.h", ""}},
		"sdl/A.cpp: includes \"x11/B.h\", but sdl/ may not include x11/"}),
	WithTable({"AFolderOutsideTheTable", {{"misc/A.cpp", ""}}, "misc/A.cpp: the folder misc/ is not in Layers.txt"}),
	Case{"NoTable", {{"core/A.cpp", ""}}, "no table of the layers"},
	Case{"ATableThatPointsUp", {{"Layers.txt", "core io -\nio - -\n"}},
		"Layers.txt:1: core may include io, which is not on a line above it"},
	Case{"ATableWithAnUnknownLibrary", {{"Layers.txt", "core - gtk\n"}}, "Layers.txt:1: no library \"gtk\""},
	WithTable({"XlibOutsideX11", {{"sources/A.cpp", "#include <X11/Xlib.h>\n"}},
		"sources/A.cpp: includes <X11/Xlib.h>, a header of x11, which sources/ may not use"}),
	WithTable({"XcbInCore", {{"core/A.h", "#include <xcb/xcb.h>\n"}}, "core/A.h: includes <xcb/xcb.h>, a header of x11"}),
	WithTable({"SdlByItsBareNameInCore", {{"core/A.cpp", "#include <SDL.h>\n"}},
		"core/A.cpp: includes <SDL.h>, a header of sdl"}),
	WithTable({"SdlInX11", {{"x11/A.cpp", "#include <SDL2/SDL_syswm.h>\n"}}, "x11/A.cpp: includes <SDL2/SDL_syswm.h>"}),
	WithTable({"AHeaderThatBringsXlibAlong", {{"x11/A.h", "#include <X11/Xlib.h>\n"},
		{"run/B.cpp", "#include \"x11/A.h\"\n"}}, "run/B.cpp: x11/A.h brings in the headers of x11"}),
	WithTable({"Cli11InAHeader", {{"commands/A.h", "#include <CLI/CLI.hpp>\n"}},
		"commands/A.h: includes <CLI/CLI.hpp> in a header"}),
	WithTable({"AFunctionOfSixtyLines", {{"core/A.cpp", FunctionOf(60)}}, ""}),
	WithTable({"AFunctionOfSixtyOneLines", {{"core/A.cpp", FunctionOf(61)}},
		"core/A.cpp:1: a function of 61 lines (at most 60)"}),
	WithTable({"ItsBraceOnTheSignaturesLine", {{"core/A.cpp", BraceOnSignature(102)}},
		"core/A.cpp:1: a function of 102 lines (at most 60)"}),
	WithTable({"AMethodInItsClass", {{"core/A.h", "struct A {\n" + Indented(FunctionOf(70)) + "};\n"}},
		"core/A.h:2: a function of 70 lines"}),
	WithTable({"ATableOfValuesIsNoFunction", {{"core/A.cpp", TableOf(80)}}, ""})),
	[](const auto& info) { return std::string(info.param.name); });


// The build itself: a folder's target compiles with an include path of the
// folders it may include alone, and the display libraries' headers are
// poisoned outside their back-ends, so a probe include either compiles or
// does not, as the table says.
struct Probe {
	const char* name;
	const char* folder;
	const char* line;
	bool compiles;
};

std::ostream& operator<<(std::ostream& out, const Probe& p)
{
	return out << p.name;
}

class HostLayers : public ::testing::TestWithParam<Probe> {};

TEST_P(HostLayers, AProbeCompilesOnlyWhereTheTableAllowsIt)
{
	const Probe& p = GetParam();
	qktest::ScratchFolder where;
	qktest::ProcessResult result = qktest::RunProgram(QK_PYTHON, {QK_SOURCE_DIR "/tests/probe_layer.py",
		QK_BINARY_DIR, QK_SOURCE_DIR "/host/saverhost", p.folder, p.line}, where.Path());
	ASSERT_NE(result.status, 2) << result.err;
	EXPECT_EQ(result.status == 0, p.compiles) << p.folder << ": " << p.line << "\n" << result.err;
}

INSTANTIATE_TEST_SUITE_P(Probes, HostLayers, ::testing::Values(
	Probe{"XlibInCore", "core", "#include <X11/Xlib.h>", false},
	Probe{"XcbInTheDisplayLayer", "display", "#include <xcb/xcb.h>", false},
	Probe{"SdlInSources", "sources", "#include <SDL2/SDL.h>", false},
	Probe{"SdlInX11", "x11", "#include <SDL2/SDL.h>", false},
	Probe{"XlibInMain", ".", "#include <X11/Xlib.h>", false},
	Probe{"AnX11HeaderInCommands", "commands", "#include \"x11/Monitors.h\"", false},
	Probe{"AnX11HeaderInSources", "sources", "#include \"x11/X11Screens.h\"", false},
	Probe{"AnX11HeaderInSdl", "sdl", "#include \"x11/X11Window.h\"", false},
	Probe{"SourcesInFiles", "files", "#include \"sources/PictureFile.h\"", false},
	Probe{"XlibInX11", "x11", "#include <X11/Xlib.h>", true},
	Probe{"SdlInSdl", "sdl", "#include <SDL2/SDL.h>", true},
	Probe{"SdlsWindowInX11", "x11", "#include \"sdl/SdlWindowCore.h\"", true},
	Probe{"TheInterfaceInSources", "sources", "#include \"display/DisplayBackend.h\"", true},
	Probe{"TheRegistryInCommands", "commands", "#include \"backends/BackendRegistry.h\"", true}),
	[](const auto& info) { return std::string(info.param.name); });

}  // namespace
