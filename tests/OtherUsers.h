// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_OTHER_USERS_H
#define QK_TESTS_OTHER_USERS_H

// Local users a test makes for itself (and removes again), and programs run
// as them: what another user of the same machine can do. Making users needs
// root (CI runs as root); elsewhere the reason is given for a skip.

#include "ChildProcess.h"
#include "TestFiles.h"
#include "XvfbDisplay.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qktest {

struct TestUser {
	std::string name;
	uid_t uid = 0;
	gid_t gid = 0;

	// argv run as this user, with no other groups.
	std::vector<std::string> As(const std::vector<std::string>& argv) const
	{
		std::vector<std::string> wrapped = {"setpriv", "--reuid=" + std::to_string(uid),
			"--regid=" + std::to_string(gid), "--clear-groups"};
		wrapped.insert(wrapped.end(), argv.begin(), argv.end());
		return wrapped;
	}
};

class TestUsers {
public:
	// count users, named after this process so that parallel tests differ.
	explicit TestUsers(int count)
	{
		if (getuid() != 0) {
			fWhy = "making the test's users needs root";
			return;
		}
		for (const char* tool : {"useradd", "userdel", "setpriv"}) {
			if (!HaveProgram(tool)) {
				fWhy = std::string(tool) + " is not installed (passwd, util-linux)";
				return;
			}
		}
		for (int i = 0; i < count; i++) {
			const std::string name = "qk" + std::to_string(getpid()) + char('a' + i);
			const int made = RunTool({"useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
				"--shell", "/usr/sbin/nologin", "--user-group", name}, {});
			const passwd* entry = getpwnam(name.c_str());
			if (made != 0 || entry == nullptr) {
				fWhy = "useradd " + name + " failed";
				return;
			}
			fUsers.push_back({name, entry->pw_uid, entry->pw_gid});
		}
	}
	~TestUsers()
	{
		for (const TestUser& user : fUsers)
			RunTool({"userdel", user.name}, {});
	}
	TestUsers(const TestUsers&) = delete;
	TestUsers& operator=(const TestUsers&) = delete;

	// Why the users could not be made; empty when they were.
	const std::string& Why() const { return fWhy; }
	const TestUser& operator[](size_t i) const { return fUsers.at(i); }

private:
	std::vector<TestUser> fUsers;
	std::string fWhy;
};

// A sanitizer's suppressions file in a checkout another user cannot reach
// stops that user's programs at their start: the sanitizers' options naming
// a copy in folder that anyone may read (none where no suppressions file is
// named).
inline std::map<std::string, std::string> OptionsAnyUserReads(const std::string& folder)
{
	std::map<std::string, std::string> env;
	for (const char* name : {"TSAN_OPTIONS", "LSAN_OPTIONS"}) {
		const char* options = std::getenv(name);
		if (options == nullptr)
			continue;
		std::string given = options;
		const size_t at = given.find("suppressions=");
		if (at == std::string::npos)
			continue;
		const size_t from = at + std::strlen("suppressions="), end = given.find(':', from);
		const std::string file = given.substr(from, end == std::string::npos ? end : end - from);
		const std::string copy = folder + "/." + std::filesystem::path(file).filename().string();
		std::error_code ignored;
		std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing, ignored);
		chmod(copy.c_str(), 0644);
		env[name] = given.replace(from, file.size(), copy);
	}
	return env;
}

// A saverhost that user can run: the build's own when the user can reach it,
// else the build installed into the scratch folder (a checkout may lie where
// no other user can go); empty, with the reason in *why, when neither.
inline std::string SaverhostFor(const TestUser& user, const ScratchFolder& scratch, std::string* why)
{
	chmod(scratch.Path().c_str(), 0755);
	const std::map<std::string, std::string> options = OptionsAnyUserReads(scratch.Path());
	if (RunTool(user.As({SAVERHOST_PATH, "--version"}), options) == 0)
		return SAVERHOST_PATH;
	const std::string prefix = scratch / "installed";
	const ProcessResult install
		= RunProgram(QK_CMAKE_COMMAND, {"--install", QK_BINARY_DIR, "--prefix", prefix}, scratch.Path());
	if (install.status != 0 || RunTool(user.As({prefix + "/bin/saverhost", "--version"}), options) != 0) {
		*why = "cannot install the build for another user: " + install.out + install.err;
		return "";
	}
	return prefix + "/bin/saverhost";
}

}  // namespace qktest

#endif
