// SPDX-License-Identifier: MIT
// The installed tree and the Debian package, from a Release tree of their
// own configured as a packager would (prefix /usr, the hack in
// libexec/xscreensaver): installed with DESTDIR, and under another prefix at
// install time, the programs run from where they landed; the package holds
// every piece in its place, passes lintian, is hardened, and is the same
// bytes when built again in a folder of another name.

#include "SaverhostProcess.h"
#include "TestRules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using qktest::ProcessResult;
using qktest::RunProgram;

constexpr std::chrono::milliseconds kBuildTimeout = std::chrono::minutes(15);

const char kHackDir[] = "libexec/xscreensaver";

// The configured libdir of a tree, as GNUInstallDirs chose it for /usr.
std::string LibDir(const fs::path& tree)
{
	std::ifstream cache(tree / "CMakeCache.txt");
	const std::string key = "CMAKE_INSTALL_LIBDIR:PATH=";
	for (std::string line; std::getline(cache, line);) {
		if (line.rfind(key, 0) == 0)
			return line.substr(key.size());
	}
	return "lib";
}

// The files every install holds, relative to its prefix.
std::vector<std::string> InstalledFiles(const std::string& libDir)
{
	return {
		"bin/saverhost",
		std::string(kHackDir) + "/qk-quaver",
		libDir + "/saverhost/libqkkits.so.1",
		libDir + "/saverhost/add-ons/QK_Quaver",
		"share/xscreensaver/config/qk-quaver.xml",
		"share/man/man1/saverhost.1.gz",
		"share/man/man6/qk-quaver.6.gz",
		"share/doc/qk-quaver/copyright",
		"share/doc/qk-quaver/changelog.gz",
	};
}

fs::path Tree()
{
	return fs::path(QK_BINARY_DIR) / "package-tree";
}

fs::path TreeInAnotherFolder()
{
	return fs::path(QK_BINARY_DIR) / "package-tree-in-another-folder";
}

// Under ctest the trees are built once, by the tests of InstalledTreeSetup,
// a fixture that the tests of InstalledTree require (tests/CMakeLists.txt),
// which then say so through QK_PACKAGE_TREES_BUILT; a test run otherwise
// builds what it needs itself.
bool TreesBuiltByFixture()
{
	const char* built = std::getenv("QK_PACKAGE_TREES_BUILT");
	return built != nullptr && built[0] != '\0';
}

// Who builds in a tree, for as long as this lives: make in one tree at a
// time (a build, cpack's run of the preinstall target).
class TreeLock {
public:
	explicit TreeLock(const fs::path& tree)
		: fFd(open((tree.string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644))
	{
		fHeld = fFd >= 0 && flock(fFd, LOCK_EX) == 0;
	}
	~TreeLock()
	{
		if (fFd >= 0)
			close(fFd);  // and with it the lock
	}
	TreeLock(const TreeLock&) = delete;
	TreeLock& operator=(const TreeLock&) = delete;

	bool Held() const { return fHeld; }

private:
	int fFd;
	bool fHeld = false;
};

// Configures and builds a packaging tree of that name in the build folder.
// Empty when it built, else what went wrong.
std::string BuildPackagingTree(const fs::path& tree)
{
	TreeLock lock(tree);
	if (!lock.Held())
		return "cannot lock " + tree.string();
	qktest::ScratchFolder logs;
	ProcessResult step = RunProgram(QK_CMAKE_COMMAND,
		{"-S", QK_SOURCE_DIR, "-B", tree, "-DCMAKE_BUILD_TYPE=Release",
			"-DCMAKE_C_COMPILER=" QK_C_COMPILER, "-DCMAKE_CXX_COMPILER=" QK_CXX_COMPILER,
			"-DCMAKE_INSTALL_PREFIX=/usr", "-DQK_BUILD_TESTS=OFF", "-DQK_BUILD_BENCH=OFF"},
		logs.Path(), {}, false, kBuildTimeout);
	if (step.status == 0)
		step = RunProgram(QK_CMAKE_COMMAND, {"--build", tree, "-j4", "--target", "saverhost"}, logs.Path(), {},
			false, kBuildTimeout);
	return step.status == 0 ? "" : step.out + step.err;
}

// The last commit's time, which the package's file times are; -1 outside a
// git checkout.
long long CommitTime(const std::string& cwd)
{
	ProcessResult git = RunProgram("git", {"-C", QK_SOURCE_DIR, "log", "-1", "--format=%ct"}, cwd);
	return git.status == 0 ? std::atoll(git.out.c_str()) : -1;
}

// The Debian package of the tree, made in out; empty when cpack failed.
fs::path MakePackage(const fs::path& tree, const qktest::ScratchFolder& out)
{
	// The file times come from the last commit unless the caller sets them.
	std::map<std::string, std::string> env = {{"SOURCE_DATE_EPOCH", ""}};
	if (CommitTime(out.Path()) < 0)
		env["SOURCE_DATE_EPOCH"] = "1767225600";
	ProcessResult packed;
	{
		// cpack builds the tree's preinstall target first.
		TreeLock lock(tree);
		EXPECT_TRUE(lock.Held()) << "cannot lock " << tree;
		packed = RunProgram(QK_CPACK_COMMAND,
			{"-G", "DEB", "--config", tree / "CPackConfig.cmake", "-B", out.Path()}, out.Path(), env);
	}
	EXPECT_EQ(packed.status, 0) << packed.out << packed.err;
	// CMake's warnings are for the project's developers: none may show.
	EXPECT_EQ((packed.out + packed.err).find("CMake Warning"), std::string::npos) << packed.out << packed.err;
	for (const std::string& name : qktest::NamesIn(out.Path())) {
		if (name.size() > 4 && name.substr(name.size() - 4) == ".deb")
			return out / name;
	}
	ADD_FAILURE() << "no .deb in " << out.Path() << "\n" << packed.out;
	return {};
}

// The package's files unpacked into a folder.
bool Unpack(const fs::path& deb, const fs::path& into, const std::string& cwd)
{
	ProcessResult unpacked = RunProgram("/usr/bin/dpkg-deb", {"-x", deb, into}, cwd);
	EXPECT_EQ(unpacked.status, 0) << unpacked.err;
	return unpacked.status == 0;
}

// The ELF files under a folder.
std::vector<fs::path> ElfFilesUnder(const fs::path& root)
{
	std::vector<fs::path> found;
	for (const auto& entry : fs::recursive_directory_iterator(root)) {
		if (!entry.is_regular_file() || entry.is_symlink())
			continue;
		std::ifstream in(entry.path(), std::ios::binary);
		char magic[4] = {};
		in.read(magic, 4);
		if (in && std::string(magic, 4) == "\x7f" "ELF")
			found.push_back(entry.path());
	}
	return found;
}

// The fixture's set-up, one test a tree: under ctest -j the trees are built
// while the other tests run, instead of each installed tree's test waiting
// its turn to configure and build again.
TEST(InstalledTreeSetup, BuildsThePackagingTree)
{
	const std::string failure = BuildPackagingTree(Tree());
	EXPECT_TRUE(failure.empty()) << failure;
}

TEST(InstalledTreeSetup, BuildsThePackagingTreeInAnotherFolder)
{
	const std::string failure = BuildPackagingTree(TreeInAnotherFolder());
	EXPECT_TRUE(failure.empty()) << failure;
}

class InstalledTree : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		if (!TreesBuiltByFixture())
			sFailure = BuildPackagingTree(Tree());
	}
	void SetUp() override { ASSERT_TRUE(sFailure.empty()) << sFailure; }

	static ProcessResult Install(const std::string& cwd, const std::vector<std::string>& extra,
		const std::map<std::string, std::string>& env = {})
	{
		std::vector<std::string> args = {"--install", Tree()};
		args.insert(args.end(), extra.begin(), extra.end());
		// It writes its manifest into the tree.
		TreeLock lock(Tree());
		EXPECT_TRUE(lock.Held()) << "cannot lock " << Tree();
		return RunProgram(QK_CMAKE_COMMAND, args, cwd, env);
	}

	// No display: a run writes a file rather than opening a window.
	ProcessResult RunFrom(const fs::path& program, const std::vector<std::string>& args)
	{
		return RunProgram(program, args, fWork.Path(), {{"XDG_CONFIG_HOME", fWork.Path()}});
	}

	void ExpectRuns(const fs::path& prefix)
	{
		for (const std::string& relative : InstalledFiles(LibDir(Tree())))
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

	static std::string sFailure;
	qktest::ScratchFolder fWork;
};

std::string InstalledTree::sFailure;

TEST_F(InstalledTree, StagedWithDestdirRunsFromWhereItLanded)
{
	qktest::ScratchFolder stage;
	ProcessResult installed = Install(stage.Path(), {}, {{"DESTDIR", stage.Path()}});
	ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
	const fs::path usr = fs::path(stage.Path()) / "usr";
	ExpectRuns(usr);
	// Nothing links against the kits once installed.
	EXPECT_FALSE(fs::exists(usr / LibDir(Tree()) / "saverhost/libqkkits.so"));

	// Every RUNPATH names a folder of the installed tree (the kits library
	// needs none).
	for (const fs::path& binary : ElfFilesUnder(usr)) {
		ProcessResult dynamic = RunProgram("readelf", {"-dW", binary}, stage.Path());
		ASSERT_EQ(dynamic.status, 0) << dynamic.err;
		const std::string key = "Library runpath: [";
		size_t at = dynamic.out.find(key);
		if (binary.filename().string().rfind("libqkkits", 0) == 0) {
			EXPECT_EQ(at, std::string::npos) << binary << "\n" << dynamic.out;
			continue;
		}
		ASSERT_NE(at, std::string::npos) << binary << "\n" << dynamic.out;
		at += key.size();
		std::stringstream paths(dynamic.out.substr(at, dynamic.out.find(']', at) - at));
		for (std::string path; std::getline(paths, path, ':');) {
			ASSERT_EQ(path.rfind("$ORIGIN", 0), 0u) << binary << ": " << path;
			const fs::path folder = binary.parent_path() / ("." + path.substr(7));
			EXPECT_TRUE(fs::is_directory(folder)) << binary << ": " << path;
			EXPECT_TRUE(fs::is_regular_file(folder / "libqkkits.so.1")) << binary << ": " << path;
		}
	}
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
	const fs::path deb = MakePackage(Tree(), out);
	ASSERT_FALSE(deb.empty());

	ProcessResult contents = RunProgram("/usr/bin/dpkg-deb", {"--contents", deb}, out.Path());
	ASSERT_EQ(contents.status, 0) << contents.err;
	for (const std::string& relative : InstalledFiles(LibDir(Tree()))) {
		// A file's line ends with its path, a link's goes on with " -> ".
		size_t at = contents.out.find(" ./usr/" + relative);
		size_t end = at + relative.size() + 7;
		EXPECT_TRUE(at != std::string::npos && end < contents.out.size()
			&& (contents.out[end] == '\n' || contents.out[end] == ' '))
			<< relative << "\n" << contents.out;
	}

	ProcessResult control = RunProgram("/usr/bin/dpkg-deb", {"--info", deb}, out.Path());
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
	// The kits library is private and ships inside: no package is asked for
	// it, and nothing tells ldconfig of it.
	EXPECT_EQ(control.out.find("qkkits"), std::string::npos) << control.out;
	for (const char* script : {" shlibs", " triggers", " postinst", " postrm"})
		EXPECT_EQ(control.out.find(script), std::string::npos) << script << "\n" << control.out;
}

// No error, warning or information from lintian; pedantic and experimental
// hints show in the output when something else fails.
TEST_F(InstalledTree, DebianPackageIsLintianClean)
{
	QK_NEED(fs::exists("/usr/bin/lintian") ? "" : "lintian is not installed (bash scripts/setup tests)");
	qktest::ScratchFolder out;
	const fs::path deb = MakePackage(Tree(), out);
	ASSERT_FALSE(deb.empty());
	ProcessResult lint = RunProgram("/usr/bin/lintian",
		{"--info", "--pedantic", "--display-experimental", "--tag-display-limit", "0", "--fail-on",
			"error,warning,info", deb},
		out.Path());
	EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
}

// Debian's hardening on every binary the package ships: PIE, the stack
// protector, fortified libc calls, a read-only GOT bound at start, stack
// clash probes; and control-flow protection's landing pads (the start files
// of Debian 12's C library lack the property note, so the linker leaves it
// out of every program there: the instructions are what can be seen).
TEST_F(InstalledTree, DebianPackageBinariesAreHardened)
{
	QK_NEED(fs::exists("/usr/bin/hardening-check") ? ""
		: "hardening-check is not installed (devscripts: bash scripts/setup tests)");
	qktest::ScratchFolder out;
	const fs::path deb = MakePackage(Tree(), out);
	ASSERT_FALSE(deb.empty());
	ASSERT_TRUE(Unpack(deb, out / "root", out.Path()));
	const std::vector<fs::path> binaries = ElfFilesUnder(out / "root");
	ASSERT_EQ(binaries.size(), 3u);
	for (const fs::path& binary : binaries) {
		ProcessResult check = RunProgram("/usr/bin/hardening-check", {"--nocfprotection", binary}, out.Path());
		EXPECT_EQ(check.status, 0) << check.out << check.err;
#if defined(__x86_64__)
		ProcessResult code = RunProgram("objdump", {"-d", "--no-show-raw-insn", binary}, out.Path());
		EXPECT_NE(code.out.find("endbr64"), std::string::npos) << binary << ": no -fcf-protection";
#endif
	}
}

// Built again in a folder of another name, the package is the same bytes:
// file times from the last commit, no build path in any file.
TEST_F(InstalledTree, DebianPackageIsTheSameBytesFromAnotherFolder)
{
	const fs::path again = TreeInAnotherFolder();
	const std::string failure = TreesBuiltByFixture() ? "" : BuildPackagingTree(again);
	ASSERT_TRUE(failure.empty()) << failure;
	qktest::ScratchFolder first, second;
	const fs::path one = MakePackage(Tree(), first);
	const fs::path two = MakePackage(again, second);
	ASSERT_FALSE(one.empty());
	ASSERT_FALSE(two.empty());
	const std::string bytes = qktest::ReadAll(one);
	EXPECT_TRUE(bytes == qktest::ReadAll(two)) << one << " and " << two << " differ";

	// Every entry's time is the commit's, to the minute dpkg-deb shows.
	const long long commit = CommitTime(first.Path());
	if (commit >= 0) {
		char stamp[32];
		const time_t when = static_cast<time_t>(commit);
		std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M", std::gmtime(&when));
		ProcessResult contents = RunProgram("/usr/bin/dpkg-deb", {"--contents", one}, first.Path(), {{"TZ", "UTC"}});
		std::stringstream lines(contents.out);
		for (std::string line; std::getline(lines, line);)
			EXPECT_NE(line.find(stamp), std::string::npos) << line << " (commit time " << stamp << ")";
	}

	ASSERT_TRUE(Unpack(two, second / "root", second.Path()));
	for (const auto& entry : fs::recursive_directory_iterator(second / "root")) {
		if (!entry.is_regular_file())
			continue;
		const std::string content = qktest::ReadAll(entry.path());
		for (const fs::path& path : {fs::path(QK_SOURCE_DIR), Tree(), again})
			EXPECT_EQ(content.find(path.string()), std::string::npos) << entry.path() << " holds " << path;
	}
}

}  // namespace
