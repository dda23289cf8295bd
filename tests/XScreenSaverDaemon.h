// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_XSCREENSAVER_DAEMON_H
#define QK_TESTS_XSCREENSAVER_DAEMON_H

// xscreensaver's own daemon on a test's display, from Debian's packages,
// running one hack from a ~/.xscreensaver of the test's making: what a
// user's session does when the screen blanks or locks. The daemon refuses
// to run as root, so under root it runs as nobody.

#include "ChildProcess.h"
#include "OtherUsers.h"
#include "TestFiles.h"
#include "XvfbDisplay.h"

#include <filesystem>
#include <map>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace qktest {

const char* const kXScreenSaverHacks = "/usr/libexec/xscreensaver";

// Whether xscreensaver and the named hack are installed.
inline bool HaveXScreenSaver(const std::string& hack = "")
{
	return HaveProgram("xscreensaver") && HaveProgram("xscreensaver-command")
		&& (hack.empty() || access((std::string(kXScreenSaverHacks) + "/" + hack).c_str(), X_OK) == 0);
}

// The folder of a qk-quaver that the daemon's user can run: the build's own
// when that user can reach it, else the build installed into a scratch folder
// (a checkout may lie where no other user can go); empty when it cannot be
// installed, with the reason in *why.
inline std::string HackFolderForDaemon(const ScratchFolder& scratch, std::string* why)
{
	const std::string own = std::filesystem::path(QK_HACK_PATH).parent_path().string();
	if (getuid() != 0
		|| RunTool({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", QK_HACK_PATH, "--help"}, {}) == 0)
		return own;
	chmod(scratch.Path().c_str(), 0755);
	const std::string prefix = scratch / "installed";
	ProcessResult install = RunProgram(QK_CMAKE_COMMAND, {"--install", QK_BINARY_DIR, "--prefix", prefix}, scratch.Path());
	if (install.status != 0) {
		*why = "cannot install the build for the daemon's user: " + install.out + install.err;
		return "";
	}
	return prefix + "/bin";
}

class XScreenSaverDaemon {
public:
	// home gets the ~/.xscreensaver with these lines besides the daemon's
	// own (one hack, no fading, no splash); path is the daemon's PATH
	// before the system's.
	XScreenSaverDaemon(const XvfbServer& server, const ScratchFolder& home, const std::string& hack,
		const std::string& preferences, const std::string& path)
		: fHome(home.Path())
	{
		WriteAll(home / ".xscreensaver",
			"mode: one\nselected: 0\ntimeout: 0:30:00\nlock: False\nsplash: False\nfade: False\nunfade: False\n"
				+ preferences + "programs: " + hack + " \\n\n");
		fEnv = server.Env({{"HOME", fHome}, {"PATH", path + ":/usr/bin:/bin"}});
		// The daemon's user may not reach the checkout's suppressions files.
		for (const auto& [name, value] : OptionsAnyUserReads(fHome))
			fEnv[name] = value;
		if (getuid() == 0) {
			std::error_code ignored;
			// Checked: glibc's fortified headers make an unread result an error.
			for (const auto& entry : std::filesystem::recursive_directory_iterator(fHome, ignored)) {
				if (chown(entry.path().c_str(), kNobody, kNobody) != 0)
					ADD_FAILURE() << "cannot give " << entry.path() << " to nobody";
			}
			if (chown(fHome.c_str(), kNobody, kNobody) != 0)
				ADD_FAILURE() << "cannot give " << fHome << " to nobody";
		}
		fDaemon = std::make_unique<BackgroundProcess>(AsUser({"xscreensaver", "-no-splash", "-verbose"}), fEnv,
			ChildOutput{"/dev/null", home / "daemon.log"});
	}

	~XScreenSaverDaemon()
	{
		// The daemon stops its hacks when it is asked to end.
		fDaemon->Signal(SIGTERM);
		fDaemon->WaitExit(5s);
	}

	XScreenSaverDaemon(const XScreenSaverDaemon&) = delete;
	XScreenSaverDaemon& operator=(const XScreenSaverDaemon&) = delete;

	// xscreensaver-command with these arguments until it succeeds (the
	// daemon takes a moment to start) or the timeout.
	bool Command(const std::vector<std::string>& args, std::chrono::milliseconds timeout = 20s)
	{
		std::vector<std::string> argv = {"xscreensaver-command"};
		argv.insert(argv.end(), args.begin(), args.end());
		auto deadline = std::chrono::steady_clock::now() + timeout;
		while (std::chrono::steady_clock::now() < deadline) {
			if (RunTool(AsUser(argv), fEnv, 10s) == 0)
				return true;
			std::this_thread::sleep_for(200ms);
		}
		return false;
	}

	std::string Log() const { return ReadAll(fHome + "/daemon.log"); }

private:
	static const uid_t kNobody = 65534;

	static std::vector<std::string> AsUser(std::vector<std::string> argv)
	{
		if (getuid() != 0)
			return argv;
		std::vector<std::string> wrapped = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
		wrapped.insert(wrapped.end(), argv.begin(), argv.end());
		return wrapped;
	}

	std::string fHome;
	std::map<std::string, std::string> fEnv;
	std::unique_ptr<BackgroundProcess> fDaemon;
};

}  // namespace qktest

#endif
