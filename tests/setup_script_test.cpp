// SPDX-License-Identifier: MIT
// scripts/setup asks apt for what the layers named need and nothing more, on
// a machine where nothing is installed yet: dpkg-query, apt-get and sudo
// (which a user without root goes through) are stand-ins that say so and
// write down what they were asked.

#include "SaverhostProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

struct LayerCase {
	const char* layers;
	std::vector<std::string> asked;
	std::vector<std::string> notAsked;
};

TEST(SetupScript, EachLayerAsksForWhatItsCommandNeedsOnly)
{
	const std::vector<LayerCase> cases = {
		{"demo", {"build-essential", "cmake", "libsdl2-dev", "libcli11-dev", "fonts-dejavu-core"},
			{"libgtest-dev", "xdotool", "lintian", "emscripten", "chromium", "clang", "npm", "file"}},
		{"package", {"libsdl2-dev", "file"}, {"libgtest-dev", "lintian", "chromium"}},
		{"bench", {"libsdl2-dev", "libbenchmark-dev"}, {"libgtest-dev", "lintian", "file"}},
		{"tests", {"libsdl2-dev", "file", "libgtest-dev", "libbenchmark-dev", "xvfb", "xdotool", "lintian",
					  "devscripts"},
			{"emscripten", "chromium", "clang"}},
		{"web", {"cmake", "emscripten", "nodejs"}, {"libsdl2-dev", "libgtest-dev", "chromium"}},
		{"fuzz", {"libsdl2-dev", "clang", "libclang-rt-dev"}, {"libgtest-dev", "chromium"}},
	};
	qktest::ScratchFolder fake;
	const std::string log = fake / "apt.log";
	qktest::WriteAll(fake / "dpkg-query", "#!/bin/sh\nexit 1\n");
	qktest::WriteAll(fake / "apt-get", "#!/bin/sh\necho \"apt-get $* \" >> '" + log + "'\n");
	qktest::WriteAll(fake / "sudo", "#!/bin/sh\nexec \"$@\"\n");
	chmod((fake / "sudo").c_str(), 0755);
	chmod((fake / "dpkg-query").c_str(), 0755);
	chmod((fake / "apt-get").c_str(), 0755);
	const std::string path = fake.Path() + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");

	for (const LayerCase& c : cases) {
		SCOPED_TRACE(c.layers);
		std::remove(log.c_str());
		qktest::ProcessResult setup = qktest::RunProgram("/bin/bash",
			{std::string(QK_SOURCE_DIR) + "/scripts/setup", c.layers}, fake.Path(), {{"PATH", path}});
		ASSERT_EQ(setup.status, 0) << setup.err;
		const std::string asked = qktest::ReadAll(log);
		// apt's own progress shows: no -qq; no recommended extras.
		EXPECT_EQ(asked.rfind("apt-get update \napt-get install -y --no-install-recommends ", 0), 0u) << asked;
		for (const std::string& p : c.asked)
			EXPECT_NE(asked.find(" " + p + " "), std::string::npos) << p << " not asked for: " << asked;
		for (const std::string& p : c.notAsked)
			EXPECT_EQ(asked.find(" " + p + " "), std::string::npos) << p << " asked for: " << asked;
	}
}

}  // namespace
