// The installed tree and the Debian package, from a tree of their own
// configured as a packager would (prefix /usr, the hack in
// libexec/xscreensaver) with a libdir nobody hard-codes: installed with
// DESTDIR, and under another prefix at install time, the programs run from
// where they landed; the package holds every piece in its place.

#include "SaverhostProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using qktest::ProcessResult;
using qktest::RunProgram;

const char kLibDir[] = "lib/quaver-test-arch";
const char kHackDir[] = "libexec/xscreensaver";

// The files every install holds, relative to its prefix.
const std::vector<std::string> kInstalledFiles = {
	"bin/saverhost",
	std::string(kHackDir) + "/qk-quaver",
	std::string(kLibDir) + "/libqkkits.so.1",
	std::string(kLibDir) + "/saverhost/add-ons/QK_Quaver",
	"share/xscreensaver/config/qk-quaver.xml",
	"share/man/man1/saverhost.1.gz",
	"share/man/man6/qk-quaver.6.gz",
};

class InstalledTree : public ::testing::Test {
protected:
	// One packaging tree in the build folder, made once and brought up to
	// date by each test; the lock keeps parallel tests from building it at
	// the same time.
	static void SetUpTestSuite()
	{
		const fs::path tree = Tree();
		int lock = open((tree.string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
		ASSERT_GE(lock, 0);
		ASSERT_EQ(flock(lock, LOCK_EX), 0);
		qktest::ScratchFolder logs;
		ProcessResult step = RunProgram(QK_CMAKE_COMMAND,
			{"-S", QK_SOURCE_DIR, "-B", tree, "-DCMAKE_BUILD_TYPE=Debug", "-DCMAKE_CXX_FLAGS_DEBUG=-O0",
				"-DCMAKE_C_COMPILER=" QK_C_COMPILER, "-DCMAKE_CXX_COMPILER=" QK_CXX_COMPILER,
				"-DCMAKE_INSTALL_PREFIX=/usr", std::string("-DCMAKE_INSTALL_LIBDIR=") + kLibDir,
				"-DQK_BUILD_TESTS=OFF", "-DQK_BUILD_BENCH=OFF"},
			logs.Path());
		if (step.status == 0)
			step = RunProgram(QK_CMAKE_COMMAND, {"--build", tree, "-j4", "--target", "saverhost", "man_pages"},
				logs.Path());
		sBuilt = step.status == 0;
		flock(lock, LOCK_UN);
		close(lock);
		ASSERT_TRUE(sBuilt) << step.out << step.err;
	}
	void SetUp() override { ASSERT_TRUE(sBuilt); }

	static fs::path Tree() { return fs::path(QK_BINARY_DIR) / "packaging-check"; }

	static ProcessResult Install(const std::string& cwd, const std::vector<std::string>& extra,
		const std::map<std::string, std::string>& env = {})
	{
		std::vector<std::string> args = {"--install", Tree()};
		args.insert(args.end(), extra.begin(), extra.end());
		return RunProgram(QK_CMAKE_COMMAND, args, cwd, env);
	}

	// No display: a run writes a file rather than opening a window.
	ProcessResult RunFrom(const fs::path& program, const std::vector<std::string>& args)
	{
		return RunProgram(program, args, fWork.Path(), {{"XDG_CONFIG_HOME", fWork.Path()}});
	}

	void ExpectRuns(const fs::path& prefix)
	{
		for (const std::string& relative : kInstalledFiles)
			EXPECT_TRUE(fs::is_regular_file(prefix / relative)) << relative;

		ProcessResult run = RunFrom(prefix / "bin/saverhost", {"run", "--frames", "2", "--size", "32x24"});
		EXPECT_EQ(run.status, 0) << run.err;
		EXPECT_TRUE(fs::is_regular_file(fWork / "QK_Quaver.gif"));

		ProcessResult hack = RunFrom(prefix / kHackDir / "qk-quaver",
			{"-amplitude", "3", "--frames", "2", "--size", "32x24", "--out", "wave.gif"});
		EXPECT_EQ(hack.status, 0) << hack.err;
		EXPECT_TRUE(fs::is_regular_file(fWork / "wave.gif"));

		ProcessResult refused = RunFrom(prefix / kHackDir / "qk-quaver", {"--color-space", "rgb24", "--out", "none"});
		EXPECT_EQ(refused.status, 1) << refused.err;
	}

	static bool sBuilt;
	qktest::ScratchFolder fWork;
};

bool InstalledTree::sBuilt = false;

TEST_F(InstalledTree, StagedWithDestdirRunsFromWhereItLanded)
{
	qktest::ScratchFolder stage;
	ProcessResult installed = Install(stage.Path(), {}, {{"DESTDIR", stage.Path()}});
	ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
	ExpectRuns(stage / "usr");
	// Nothing links against the kits once installed.
	EXPECT_FALSE(fs::exists(fs::path(stage / "usr") / kLibDir / "libqkkits.so"));
}

TEST_F(InstalledTree, AnotherPrefixAtInstallTimeRuns)
{
	qktest::ScratchFolder prefix;
	ProcessResult installed = Install(prefix.Path(), {"--prefix", prefix.Path()});
	ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
	ExpectRuns(prefix.Path());
}

TEST_F(InstalledTree, DebianPackageHoldsEveryPieceAndItsDependencies)
{
	qktest::ScratchFolder out;
	ProcessResult packed = RunProgram(QK_CPACK_COMMAND,
		{"-G", "DEB", "--config", Tree() / "CPackConfig.cmake", "-B", out.Path()}, out.Path());
	ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
	fs::path deb;
	for (const std::string& name : qktest::NamesIn(out.Path())) {
		if (name.size() > 4 && name.substr(name.size() - 4) == ".deb")
			deb = out / name;
	}
	ASSERT_FALSE(deb.empty()) << packed.out;

	ProcessResult contents = RunProgram("/usr/bin/dpkg-deb", {"--contents", deb}, out.Path());
	ASSERT_EQ(contents.status, 0) << contents.err;
	for (const std::string& relative : kInstalledFiles) {
		// A file's line ends with its path, a link's goes on with " -> ".
		size_t at = contents.out.find(" ./usr/" + relative);
		size_t end = at + relative.size() + 7;
		EXPECT_TRUE(at != std::string::npos && end < contents.out.size()
			&& (contents.out[end] == '\n' || contents.out[end] == ' '))
			<< relative << "\n" << contents.out;
	}

	ProcessResult control = RunProgram("/usr/bin/dpkg-deb", {"--field", deb}, out.Path());
	ASSERT_EQ(control.status, 0) << control.err;
	EXPECT_NE(control.out.find("Package: qk-quaver\n"), std::string::npos) << control.out;
	// Found by dpkg-shlibdeps from what the binaries link, not listed by hand;
	// SDL, loaded only for a window, is listed.
	for (const char* dependency : {"libc6 (", "libpng16-16", "libsdl2-2.0-0 (>= 2.", "libx11-6",
			 "libxdamage1", "libfreetype6"})
		EXPECT_NE(control.out.find(dependency), std::string::npos) << dependency << "\n" << control.out;
	// FFmpeg's libraries, loaded only for a video, are recommended.
	const size_t recommends = control.out.find("Recommends: ");
	ASSERT_NE(recommends, std::string::npos) << control.out;
	const std::string recommended = control.out.substr(recommends, control.out.find('\n', recommends) - recommends);
	for (const char* library : {"libavcodec59", "libavformat59", "libswscale6", "libavutil57"})
		EXPECT_NE(recommended.find(library), std::string::npos) << library << "\n" << control.out;
	// The kits library ships inside: no package is asked for it.
	EXPECT_EQ(control.out.find("qkkits"), std::string::npos) << control.out;
}

}  // namespace
