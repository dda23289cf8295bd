// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_SWAY_COMPOSITOR_H
#define QK_TESTS_SWAY_COMPOSITOR_H

// A real Wayland compositor for one test: sway, headless (no screen, no
// input devices, pixman's renderer), on a socket in a runtime folder of its
// own. sway refuses to run as root, and CI runs as root: there it runs as
// the unprivileged user nobody, whose runtime folder the test makes for it;
// the tests' own programs (saverhost, grim, wtype, swaymsg) run as the test
// does, and root reaches the socket. Its outputs are made with
// "swaymsg create_output" and set with "output NAME ...".

#include "ChildProcess.h"
#include "TestRules.h"
#include "XvfbDisplay.h"

#include "io/PngFile.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qktest {

class SwayCompositor {
public:
	// extraConfig: lines of sway's configuration after the tests' own (no
	// Xwayland, a background of #336699 on every output).
	explicit SwayCompositor(const std::string& extraConfig = "")
	{
		ExpectDisplaySuite("a compositor");
		for (const char* tool : {"sway", "swaymsg", "grim", "setpriv"}) {
			if (!HaveProgram(tool)) {
				fWhy = std::string(tool) + " is not installed (bash scripts/setup tests)";
				return;
			}
		}
		std::string pattern = "/tmp/qk-sway-XXXXXX";
		if (mkdtemp(pattern.data()) == nullptr) {
			fWhy = "cannot make a runtime folder";
			return;
		}
		fFolder = pattern;
		std::vector<std::string> argv = {"sway", "-c", fFolder + "/config"};
		if (getuid() == 0) {
			const passwd* nobody = getpwnam("nobody");
			if (nobody == nullptr) {
				fWhy = "sway refuses root, and there is no user nobody to run it as";
				return;
			}
			if (chown(fFolder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
				fWhy = "cannot give the runtime folder to nobody";
				return;
			}
			// A change of user clears the signal a test's death sends: set
			// again, sway dies with the test however it ends.
			argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
				"--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", "--pdeathsig", "KILL"});
		}
		chmod(fFolder.c_str(), 0700);
		WriteShared("config", "xwayland disable\noutput * bg #336699 solid_color\n" + extraConfig + "\n");
		fSway = std::make_unique<BackgroundProcess>(argv,
			std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", fFolder}, {"HOME", fFolder},
				{"WLR_BACKENDS", "headless"}, {"WLR_LIBINPUT_NO_DEVICES", "1"}, {"WLR_RENDERER", "pixman"},
				{"SWAYSOCK", ""}, {"I3SOCK", ""}},
			fFolder + "/sway.out", fFolder + "/sway.err");
		WaitReady();
	}

	~SwayCompositor()
	{
		if (fSway && fStopped)
			fSway->Signal(SIGCONT);
		fSway.reset();
		std::error_code ignored;
		if (!fFolder.empty())
			std::filesystem::remove_all(fFolder, ignored);
	}

	SwayCompositor(const SwayCompositor&) = delete;
	SwayCompositor& operator=(const SwayCompositor&) = delete;

	bool Ok() const { return fWhy.empty() && fReady; }
	bool Missing() const { return !fWhy.empty(); }
	const std::string& Why() const { return fWhy; }
	std::string Error() const { return "sway did not start: " + ReadAll(fFolder + "/sway.err"); }
	pid_t Pid() const { return fSway ? fSway->Pid() : -1; }

	// For a client of this compositor.
	std::map<std::string, std::string> Env(std::map<std::string, std::string> more = {}) const
	{
		more["XDG_RUNTIME_DIR"] = fFolder;
		more["WAYLAND_DISPLAY"] = fSocket;
		more["SWAYSOCK"] = fIpc;
		return more;
	}

	// swaymsg with these words; its exit status.
	int Msg(const std::vector<std::string>& words) const
	{
		std::vector<std::string> argv = {"swaymsg"};
		argv.insert(argv.end(), words.begin(), words.end());
		return RunTool(argv, Env(), 10s);
	}

	// A file the compositor may read (a background picture), in its folder.
	std::string WriteShared(const std::string& name, const std::string& bytes) const
	{
		const std::string path = fFolder + "/" + name;
		std::ofstream(path, std::ios::binary) << bytes;
		chmod(path.c_str(), 0644);
		return path;
	}
	std::string SharedPng(const std::string& name, const BBitmap& picture) const
	{
		const std::string path = fFolder + "/" + name;
		saverhost::WritePng(picture, path);
		chmod(path.c_str(), 0644);
		return path;
	}

	// What the output shows, through grim; null when it could not be read.
	std::unique_ptr<BBitmap> Capture(const std::string& output) const
	{
		const std::string path = fFolder + "/capture-" + output + ".png";
		if (RunTool({"grim", "-o", output, path}, Env(), 10s) != 0)
			return nullptr;
		try {
			return saverhost::ReadPng(path);
		} catch (...) {
			return nullptr;
		}
	}

	// The compositor dies at once.
	void Kill()
	{
		if (fSway)
			fSway->Signal(SIGKILL);
	}
	// It stops answering (and drawing), and goes on again.
	void Freeze()
	{
		fStopped = true;
		if (fSway)
			fSway->Signal(SIGSTOP);
	}
	void Thaw()
	{
		fStopped = false;
		if (fSway)
			fSway->Signal(SIGCONT);
	}

private:
	static std::string ReadAll(const std::string& path)
	{
		std::ifstream in(path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

	// Its sockets are there and it answers.
	void WaitReady()
	{
		const auto deadline = std::chrono::steady_clock::now() + 20s;
		while (std::chrono::steady_clock::now() < deadline && fSway->Running()) {
			std::error_code ignored;
			for (const auto& entry : std::filesystem::directory_iterator(fFolder, ignored)) {
				const std::string name = entry.path().filename().string();
				if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos)
					fSocket = name;
				if (name.rfind("sway-ipc.", 0) == 0)
					fIpc = entry.path().string();
			}
			if (!fSocket.empty() && !fIpc.empty() && Msg({"-t", "get_version"}) == 0) {
				fReady = true;
				return;
			}
			std::this_thread::sleep_for(20ms);
		}
	}

	std::string fFolder;
	std::string fSocket;
	std::string fIpc;
	std::string fWhy;
	bool fReady = false;
	bool fStopped = false;
	std::unique_ptr<BackgroundProcess> fSway;
};

#define START_SWAY(name, ...)                      \
	SwayCompositor name{__VA_ARGS__};              \
	if (name.Missing())                            \
		QK_NEED(name.Why());                       \
	ASSERT_TRUE(name.Ok()) << name.Error()

}  // namespace qktest

#endif
