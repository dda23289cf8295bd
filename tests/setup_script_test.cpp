// SPDX-License-Identifier: MIT
// scripts/setup asks apt for what the layers named need and nothing more, on
// a machine where nothing is installed yet: dpkg-query, apt-get and sudo
// (which a user without root goes through) are stand-ins that say so and
// write down what they were asked.

#include "SaverhostProcess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <regex>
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


// The README's figures for a fresh Debian 12 are the ones scripts/setup-figures
// measured, for the package lists scripts/setup has today: when a layer
// changes, the figures must be measured again.
TEST(SetupScript, TheReadmesFiguresWereMeasuredForTodaysLists)
{
	qktest::ScratchFolder where;
	const std::string figures = qktest::ReadAll(QK_SOURCE_DIR "/docs/setup-figures.txt");
	const qktest::ProcessResult lists = qktest::RunProgram("/bin/sh",
		{"-c", "bash '" QK_SOURCE_DIR "/scripts/setup' --list | sha256sum | cut -d' ' -f1"}, where.Path());
	ASSERT_EQ(lists.status, 0) << lists.err;
	EXPECT_NE(figures.find("lists " + lists.out), std::string::npos)
		<< "scripts/setup's lists changed since docs/setup-figures.txt was made: run bash scripts/setup-figures";
	std::smatch demo, every;
	ASSERT_TRUE(std::regex_search(figures, demo,
		std::regex("demo: ([0-9]+) packages, ([0-9.]+ [kMG]B) to fetch, ([0-9.]+ [kMG]B) installed")));
	ASSERT_TRUE(std::regex_search(figures, every,
		std::regex("every layer: [0-9]+ packages, ([0-9.]+ [kMG]B) to fetch, ([0-9.]+ [kMG]B) installed")));
	// The README's words run over lines: compare them with the spaces made one.
	const std::string readme = std::regex_replace(qktest::ReadAll(QK_SOURCE_DIR "/README.md"), std::regex("\\s+"), " ");
	EXPECT_NE(readme.find(demo.str(1) + " packages, " + demo.str(2) + " to fetch and " + demo.str(3) + " installed"),
		std::string::npos) << demo.str(0);
	EXPECT_NE(readme.find("against " + every.str(1) + " and " + every.str(2) + " for every layer"), std::string::npos)
		<< every.str(0);
}

}  // namespace
