// SPDX-License-Identifier: MIT
// The page's tools under node: a Chromium that cannot start its sandbox
// makes the drivers fail with one line that says what to do, and the static
// server gives way to a free port only when asked to; a browser they start
// leaves nothing behind.

#include "SaverhostProcess.h"
#include "TestRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kTools = std::string(QK_SOURCE_DIR) + "/web/tools";

std::string MissingNode()
{
	if (std::string(QK_NODE).empty() || !fs::exists(QK_NODE))
		return "node is not installed (bash scripts/setup web)";
	if (!fs::exists(std::string(QK_SOURCE_DIR) + "/web/node_modules/puppeteer-core"))
		return "the driver's packages are not installed (bash scripts/setup browser)";
	return "";
}

// Without user namespaces or the setuid helper, Chromium stops with a page
// of output whose one useful line is "No usable sandbox!": a stand-in does
// just that.
TEST(WebTools, AChromiumWithoutItsSandboxFailsWithOneLineSayingWhatToDo)
{
	QK_NEED(MissingNode());
	qktest::ScratchFolder dir;
	const std::string chromium = dir / "chromium";
	qktest::WriteAll(chromium,
		"#!/bin/sh\n"
		"echo '[1:1:1226/041700.000000:FATAL:zygote_host_impl_linux.cc(128)] No usable sandbox! See the docs.' >&2\n"
		"echo 'Received signal 6' >&2\n"
		"exit 1\n");
	chmod(chromium.c_str(), 0755);
	qktest::ProcessResult drive = qktest::RunProgram(QK_NODE,
		{kTools + "/drive.mjs", "--dist", dir.Path(), "--query", "frames=1", "--out", dir / "canvas.rgba"},
		dir.Path(), {{"QK_CHROMIUM", chromium}});
	EXPECT_EQ(drive.status, 1);
	EXPECT_EQ(drive.err.rfind("drive.mjs: Chromium's sandbox cannot start", 0), 0u) << drive.err;
	EXPECT_EQ(drive.err.find('\n'), drive.err.size() - 1) << drive.err;
	EXPECT_NE(drive.err.find("chromium-sandbox"), std::string::npos) << drive.err;
	EXPECT_NE(drive.err.find("unprivileged_userns_clone"), std::string::npos) << drive.err;
}

TEST(WebTools, ABusyPortGivesWayToAFreeOneOnlyWhenAllowed)
{
	QK_NEED(std::string(QK_NODE).empty() ? "node is not installed (bash scripts/setup web)" : "");
	int busy = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	ASSERT_GE(busy, 0);
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
	ASSERT_EQ(listen(busy, 1), 0);
	ASSERT_EQ(getsockname(busy, reinterpret_cast<sockaddr*>(&address), &length), 0);
	const std::string port = std::to_string(ntohs(address.sin_port));
	qktest::ScratchFolder dir;

	// The port asked for, and no other.
	qktest::ProcessResult refused = qktest::RunProgram(QK_NODE, {kTools + "/serve.mjs", dir.Path(), port},
		dir.Path(), {}, false, 30s);
	EXPECT_EQ(refused.status, 1);
	EXPECT_EQ(refused.err.rfind("serve.mjs: cannot serve on port " + port + ":", 0), 0u) << refused.err;

	// The default port: another one, said on standard error.
	{
		qktest::ChildOutput output{dir / "out", dir / "err", -1};
		qktest::BackgroundProcess server({QK_NODE, kTools + "/serve.mjs", dir.Path(), port, "--or-free"}, {},
			output, dir.Path());
		const std::string said = "serve.mjs: port " + port + " is busy; serving on port ";
		auto deadline = std::chrono::steady_clock::now() + 30s;
		while (qktest::ReadAll(dir / "out").empty() && server.Running() && std::chrono::steady_clock::now() < deadline)
			std::this_thread::sleep_for(20ms);
		const std::string err = qktest::ReadAll(dir / "err");
		const std::string out = qktest::ReadAll(dir / "out");
		ASSERT_EQ(err.rfind(said, 0), 0u) << err;
		const std::string other = err.substr(said.size(), err.find(' ', said.size()) - said.size());
		EXPECT_NE(other, port);
		EXPECT_NE(out.find("on http://localhost:" + other + "/"), std::string::npos) << out;
	}
	close(busy);
}

// The server sends a file's Brotli or gzip copy where the browser accepts
// that form and the copy is not older than the file, else the file itself.
TEST(WebTools, TheServerSendsTheCompressedFormTheBrowserAccepts)
{
	QK_NEED(std::string(QK_NODE).empty() ? "node is not installed (bash scripts/setup web)" : "");
	qktest::ScratchFolder dir;
	fs::create_directories(dir / "site");
	qktest::WriteAll(dir / "site/a.js", "plain");
	qktest::WriteAll(dir / "site/a.js.br", "brotli");
	qktest::WriteAll(dir / "site/a.js.gz", "gzip");
	qktest::WriteAll(dir / "site/old.js.gz", "stale");
	qktest::WriteAll(dir / "ask.mjs",
		"import {serve} from '" + kTools + "/serve.mjs';\n"
		"import {get} from 'node:http';\n"
		"import {utimesSync} from 'node:fs';\n"
		"utimesSync(process.argv[2] + '/old.js.gz', 1, 1);\n"
		"const server = await serve(process.argv[2]);\n"
		"const ask = (path, accept) => new Promise((done) => get({port: server.address().port, path,\n"
		"  headers: accept === null ? {} : {'accept-encoding': accept}}, (r) => { let b = '';\n"
		"  r.on('data', (c) => { b += c; }); r.on('end', () => done(`${r.headers['content-encoding'] || '-'}:${b}`)); }));\n"
		"const seen = [];\n"
		"for (const [path, accept] of [['/a.js', 'gzip, deflate, br'], ['/a.js', 'gzip'], ['/a.js', 'br;q=0, gzip'],\n"
		"  ['/a.js', null], ['/a.js', 'identity'], ['/old.js', 'gzip']])\n"
		"  seen.push(await ask(path, accept));\n"
		"console.log(seen.join(' '));\n"
		"server.close();\n");
	qktest::WriteAll(dir / "site/old.js", "fresh");
	qktest::ProcessResult asked = qktest::RunProgram(QK_NODE, {dir / "ask.mjs", dir / "site"}, dir.Path());
	ASSERT_EQ(asked.status, 0) << asked.err;
	EXPECT_EQ(asked.out, "br:brotli gzip:gzip gzip:gzip -:plain -:plain -:fresh\n");
}


// A browser a tool starts keeps its profile, caches, crash reports and
// downloads in a folder of its own, removed once it has gone: nothing of it
// stays in the home folder or the temporary folder.
class WebPageBrowserFolder : public ::testing::TestWithParam<std::string> {};

TEST_P(WebPageBrowserFolder, ABrowserLeavesNothingInTheHomeOrTheTemporaryFolder)
{
	QK_NEED(MissingNode());
	const std::string browser = GetParam() == "firefox" ? "/usr/bin/firefox-esr" : "/usr/bin/chromium";
	QK_NEED(fs::exists(browser) ? "" : browser + " is not installed (bash scripts/setup browser)");
	qktest::ScratchFolder dir;
	fs::create_directories(dir / "home");
	fs::create_directories(dir / "tmp");
	qktest::WriteAll(dir / "open.mjs",
		"import {launchBrowser} from '" + kTools + "/browser.mjs';\n"
		"const browser = await launchBrowser(process.argv[2], []);\n"
		"const tab = await browser.newPage();\n"
		"await tab.goto('data:text/html,<p>QK');\n"
		"await browser.close();\n");
	const qktest::ProcessResult opened = qktest::RunProgram(QK_NODE, {dir / "open.mjs", GetParam()}, dir.Path(),
		{{"HOME", dir / "home"}, {"TMPDIR", dir / "tmp"}, {"XDG_CONFIG_HOME", ""}, {"XDG_CACHE_HOME", ""}});
	ASSERT_EQ(opened.status, 0) << opened.err;
	EXPECT_EQ(qktest::NamesIn(dir / "home"), std::vector<std::string>{});
	EXPECT_EQ(qktest::NamesIn(dir / "tmp"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Browsers, WebPageBrowserFolder, ::testing::Values("chromium", "firefox"),
	[](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
