// SPDX-License-Identifier: MIT
// saverhost's exit statuses, one row of saverhost(1)'s EXIT STATUS table
// each: what failed decides the status, whichever part met the failure.

// Before Xlib, whose Status macro would clash with Failure::Status.
#include "core/Failure.h"

#include "SaverhostProcess.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using qktest::ProcessResult;
using qktest::RunSaverhost;
using qktest::ScratchFolder;
using qktest::XvfbServer;

struct Row {
	const char* name;
	saverhost::FailureKind kind;  // none of them for a success
	bool success;
	std::vector<std::string> args;
	std::map<std::string, std::string> env;
	const char* says;  // part of the one line
};

std::ostream& operator<<(std::ostream& out, const Row& row)
{
	return out << row.name;
}

// A fontconfig that finds no font: the panel's text cannot be drawn.
std::string NoFonts(const ScratchFolder& scratch)
{
	const std::string file = scratch / "fonts.conf";
	qktest::WriteAll(file, "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig><dir>"
		+ scratch / "no-fonts" + "</dir><cachedir>" + scratch / "cache" + "</cachedir></fontconfig>\n");
	return file;
}

class ExitStatus : public ::testing::TestWithParam<Row> {};

TEST_P(ExitStatus, WhatFailedDecidesTheStatus)
{
	const Row& row = GetParam();
	ScratchFolder scratch;
	std::vector<std::string> args;
	for (const std::string& arg : row.args)
		args.push_back(arg == "SETTINGS" ? scratch / "none.settings" : arg == "FONTS" ? NoFonts(scratch) : arg);
	std::map<std::string, std::string> env = row.env;
	for (auto& [name, value] : env) {
		if (value == "FONTS")
			value = NoFonts(scratch);
	}
	ProcessResult result = RunSaverhost(args, scratch.Path(), env);
	if (row.success) {
		EXPECT_EQ(result.status, 0) << result.err;
		return;
	}
	EXPECT_EQ(result.status, saverhost::StatusOf(row.kind)) << result.err;
	EXPECT_TRUE(qktest::IsOneSaverhostLine(result.err)) << result.err;
	EXPECT_NE(result.err.find(row.says), std::string::npos) << result.err;
}

using saverhost::FailureKind;
const std::map<std::string, std::string> kNoDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};

INSTANTIATE_TEST_SUITE_P(Rows, ExitStatus, ::testing::Values(
	Row{"Success", FailureKind::kBadInput, true,
		{"run", "--frames", "1", "--size", "16x8", "--out", "none", "--settings", "SETTINGS"}, kNoDisplay, ""},
	Row{"BadUsage", FailureKind::kBadInput, false, {"run", "--frames", "many"}, kNoDisplay, "--frames"},
	Row{"BadInput", FailureKind::kBadInput, false,
		{"run", "--screen", "/nonexistent/picture.png", "--out", "none", "--settings", "SETTINGS"}, kNoDisplay,
		"/nonexistent/picture.png"},
	Row{"TheAddon", FailureKind::kAddon, false, {"run", "/etc/hostname", "--out", "none", "--settings", "SETTINGS"},
		kNoDisplay, "cannot load the add-on"},
	Row{"TheSystem", FailureKind::kSystem, false, {"config", "--out", "panel.png", "--settings", "SETTINGS"},
		{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"FONTCONFIG_FILE", "FONTS"}}, "cannot draw the panel's text"},
	Row{"AnXDisplayNotThere", FailureKind::kDisplay, false, {"run", "--settings", "SETTINGS"},
		{{"DISPLAY", ":7977"}, {"WAYLAND_DISPLAY", ""}}, "cannot open display \":7977\""},
	Row{"AWaylandDisplayNotThere", FailureKind::kDisplay, false, {"run", "--window", "--settings", "SETTINGS"},
		{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "wayland-qk-none"}}, "cannot open display \"wayland-qk-none\""}),
	[](const auto& info) { return std::string(info.param.name); });

// A display that cannot be opened is the display's failure whichever library
// tries: here the server is there for Xlib, and SDL cannot open it.
TEST(DisplayExitStatus, SdlThatCannotOpenTheDisplayIsTheDisplaysFailure)
{
	QK_START_XVFB(server, 160, 120, 24);
	ScratchFolder scratch;
	std::map<std::string, std::string> env = server.Env();
	env["SDL_VIDEODRIVER"] = "qk-no-such-driver";
	ProcessResult result = RunSaverhost({"run", "--window", "--frames", "2", "--settings", scratch / "none"},
		scratch.Path(), env);
	EXPECT_EQ(result.status, saverhost::StatusOf(saverhost::FailureKind::kDisplay)) << result.err;
	EXPECT_TRUE(qktest::IsOneSaverhostLine(result.err)) << result.err;
	EXPECT_NE(result.err.find("cannot open the display"), std::string::npos) << result.err;
}

}  // namespace
