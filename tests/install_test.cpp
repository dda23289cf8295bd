// The installed tree: cmake --install into a scratch prefix, then the
// programs run from there with no add-on named, and the xscreensaver
// description agrees with the add-on's own settings table.

#include "SaverhostProcess.h"
#include "Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;
using qktest::ProcessResult;
using qktest::RunProgram;

class InstalledTree : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		sPrefix = new qktest::ScratchFolder();
		ProcessResult installed = RunProgram(QK_CMAKE_COMMAND,
			{"--install", QK_BINARY_DIR, "--prefix", sPrefix->Path()}, sPrefix->Path());
		ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
	}
	static void TearDownTestSuite()
	{
		delete sPrefix;
		sPrefix = NULL;
	}
	static std::string Installed(const std::string& relative) { return *sPrefix / relative; }

	// No display: the run writes a file rather than opening a window.
	ProcessResult RunInstalled(const std::string& program, const std::vector<std::string>& args)
	{
		return RunProgram(Installed("bin/" + program), args, fWork.Path(),
			{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_CONFIG_HOME", fWork.Path()}});
	}

	static qktest::ScratchFolder* sPrefix;
	qktest::ScratchFolder fWork;
};

qktest::ScratchFolder* InstalledTree::sPrefix = NULL;

TEST_F(InstalledTree, HoldsEveryPieceInItsPlace)
{
	for (const char* relative : {"bin/saverhost", "bin/qk-quaver", "lib/saverhost/add-ons/QK_Quaver",
			 "share/xscreensaver/config/qk-quaver.xml"})
		EXPECT_TRUE(fs::is_regular_file(Installed(relative))) << relative;
	EXPECT_TRUE(fs::exists(Installed("lib/libqkkits.so.1"))) << "the kits library";
	EXPECT_NE(fs::status(Installed("bin/qk-quaver")).permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST_F(InstalledTree, SaverhostRunsTheInstalledAddOnWithNoArgument)
{
	ProcessResult run = RunInstalled("saverhost", {"run", "--frames", "2", "--size", "32x24"});
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_TRUE(fs::is_regular_file(fWork / "QK_Quaver.gif"));
}

TEST_F(InstalledTree, TheCommandPassesItsArgumentsToRun)
{
	ProcessResult run = RunInstalled("qk-quaver",
		{"--set", "amplitude=3", "--frames", "2", "--size", "32x24", "--out", "wave.gif"});
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_TRUE(fs::is_regular_file(fWork / "wave.gif"));

	ProcessResult refused = RunInstalled("qk-quaver", {"--color-space", "rgb24", "--out", "none"});
	EXPECT_EQ(refused.status, 1) << refused.err;
}

TEST(XScreenSaverDescription, HasOneSliderPerSettingWithItsRangeAndDefault)
{
	std::string xml = qktest::ReadAll(QK_SOURCE_DIR "/host/xscreensaver/qk-quaver.xml");
	const std::regex slider(
		"<number id=\"(\\w+)\" type=\"slider\" arg=\"--set (\\w+)=%\"[^>]*"
		"low=\"(-?\\d+)\" high=\"(-?\\d+)\" default=\"(-?\\d+)\"/>");
	size_t found = 0;
	for (std::sregex_iterator m(xml.begin(), xml.end(), slider), end; m != end; ++m, ++found) {
		const std::smatch& match = *m;
		SCOPED_TRACE(match.str(1));
		EXPECT_EQ(match.str(1), match.str(2));
		ASSERT_LT(found, size_t(QK_SETTING_COUNT));
		const QK_Setting& setting = kQKSettings[found];
		EXPECT_EQ(match.str(1), setting.key);
		EXPECT_EQ(std::stoi(match.str(3)), setting.minimum);
		EXPECT_EQ(std::stoi(match.str(4)), setting.maximum);
		EXPECT_EQ(std::stoi(match.str(5)), setting.fallback);
	}
	EXPECT_EQ(found, size_t(QK_SETTING_COUNT));
	EXPECT_NE(xml.find("<command arg=\"-root\"/>"), std::string::npos);
}

}  // namespace
