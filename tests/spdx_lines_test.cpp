// SPDX-License-Identifier: MIT
// Every source, script and build file of the repository says its licence in
// an SPDX line; scripts/spdx-lines.py adds the line in each kind's comment
// syntax, after what must stay first, once.

#include "SaverhostProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

const std::string kScript = std::string(QK_SOURCE_DIR) + "/scripts/spdx-lines.py";

// Run from a folder of its own: the captured output must not land in root.
qktest::ProcessResult RunScript(const std::string& root, bool check)
{
	std::vector<std::string> args = {kScript, "--root", root};
	if (check)
		args.push_back("--check");
	qktest::ScratchFolder cwd;
	return qktest::RunProgram(QK_PYTHON, args, cwd.Path());
}

TEST(SpdxLines, NoFileOfTheRepositoryLacksTheLine)
{
	qktest::ProcessResult check = RunScript(QK_SOURCE_DIR, true);
	EXPECT_EQ(check.status, 0) << check.err;
}

struct Kind {
	const char* name;
	std::string before;
	std::string after;  // equal to before: left alone
};

TEST(SpdxLines, AddsTheLineInEachKindsSyntaxOnce)
{
	const std::string nul("a\0b", 3);
	const std::vector<Kind> kinds = {
		{"tool", "#!/bin/sh\necho hi\n", "#!/bin/sh\n# SPDX-License-Identifier: MIT\necho hi\n"},
		{"Thing.h", "#ifndef THING_H\n", "// SPDX-License-Identifier: MIT\n#ifndef THING_H\n"},
		{"CMakeLists.txt", "project(x)\n", "# SPDX-License-Identifier: MIT\nproject(x)\n"},
		{"gen.cmake.in", "set(a @A@)\n", "# SPDX-License-Identifier: MIT\nset(a @A@)\n"},
		{"page.1", "'\\\" t\n.TH PAGE 1\n", "'\\\" t\n.\\\" SPDX-License-Identifier: MIT\n.TH PAGE 1\n"},
		{"hack.xml", "<?xml version=\"1.0\"?>\n<a/>\n",
			"<?xml version=\"1.0\"?>\n<!-- SPDX-License-Identifier: MIT -->\n<a/>\n"},
		{"index.html", "<!DOCTYPE html>\r\n<html>\r\n",
			"<!DOCTYPE html>\r\n<!-- SPDX-License-Identifier: MIT -->\r\n<html>\r\n"},
		{"look.css", "a {}\n", "/* SPDX-License-Identifier: MIT */\na {}\n"},
		{"exports.map", "{ local: *; };\n", "/* SPDX-License-Identifier: MIT */\n{ local: *; };\n"},
		{"empty.py", "", "# SPDX-License-Identifier: MIT\n"},
		// Already there, under another licence too: left alone.
		{"done.cpp", "// x\n// SPDX-License-Identifier: BSD-3-Clause\n",
			"// x\n// SPDX-License-Identifier: BSD-3-Clause\n"},
		// No comment possible, or covered by debian/copyright.
		{"seed.bin", nul, nul},
		{"package-lock.json", "{}\n", "{}\n"},
		{"LICENSE", "MIT License\n", "MIT License\n"},
	};
	qktest::ScratchFolder root;
	for (const Kind& kind : kinds)
		qktest::WriteAll(root / kind.name, kind.before);
	chmod((root / "tool").c_str(), 0755);

	for (int pass = 0; pass < 2; pass++) {
		SCOPED_TRACE(pass == 0 ? "first run" : "second run");
		qktest::ProcessResult added = RunScript(root.Path(), false);
		EXPECT_EQ(added.status, 0) << added.err;
		for (const Kind& kind : kinds)
			EXPECT_EQ(qktest::ReadAll(root / kind.name), kind.after) << kind.name;
		if (pass == 1) {
			EXPECT_EQ(added.err, "");
		}
	}
	EXPECT_EQ(fs::status(root / "tool").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
	EXPECT_EQ(RunScript(root.Path(), true).status, 0);
}

TEST(SpdxLines, CheckNamesWhatLacksAndWhatHasNoRule)
{
	qktest::ScratchFolder root;
	qktest::WriteAll(root / "new.cpp", "int x;\n");
	qktest::WriteAll(root / "notes.weird", "text\n");
	qktest::ProcessResult check = RunScript(root.Path(), true);
	EXPECT_EQ(check.status, 1);
	EXPECT_NE(check.err.find("new.cpp: lacks"), std::string::npos) << check.err;
	EXPECT_NE(check.err.find("notes.weird: no rule"), std::string::npos) << check.err;
	// --check changes nothing.
	EXPECT_EQ(qktest::ReadAll(root / "new.cpp"), "int x;\n");
}

}  // namespace
