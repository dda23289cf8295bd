// SPDX-License-Identifier: MIT
// The registry chooses one display back-end for a command: the one
// SAVERHOST_BACKEND names, which must serve it, else the first in its order
// that serves what the command needs.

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

struct Choice {
	const char* name;
	std::vector<std::string> args;
	std::map<std::string, std::string> env;  // DISPLAY "XVFB": the test's server
	int status;
	const char* says;  // part of the one line; empty for a run that ends well and says nothing
};

std::ostream& operator<<(std::ostream& out, const Choice& c)
{
	return out << c.name;
}

class DisplayBackendChoice : public ::testing::TestWithParam<Choice> {};

TEST_P(DisplayBackendChoice, OneBackEndIsChosenInTheRegistrysOrder)
{
	const Choice& c = GetParam();
	QK_START_XVFB(server, 160, 120, 24);
	ScratchFolder scratch;
	std::vector<std::string> args = c.args;
	args.insert(args.end(), {"--settings", scratch / "none"});
	std::map<std::string, std::string> env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SAVERHOST_BACKEND", ""}};
	for (const auto& [name, value] : c.env)
		env[name] = value == "XVFB" ? server.Name() : value;
	const ProcessResult result = RunSaverhost(args, scratch.Path(), env);
	EXPECT_EQ(result.status, c.status) << result.err;
	if (*c.says == '\0') {
		EXPECT_EQ(result.err, "");
		return;
	}
	EXPECT_TRUE(qktest::IsOneSaverhostLine(result.err)) << result.err;
	EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
}

const std::vector<std::string> kWindow = {"run", "--window", "--frames", "2"};

INSTANTIATE_TEST_SUITE_P(Rows, DisplayBackendChoice, ::testing::Values(
	// Both set: X11 comes first; the Wayland name is never tried.
	Choice{"X11BeforeSdl", kWindow, {{"DISPLAY", "XVFB"}, {"WAYLAND_DISPLAY", "wayland-qk-none"}}, 0, ""},
	// Named, SDL alone is tried though X11 is there.
	Choice{"TheNamedOne", kWindow,
		{{"DISPLAY", "XVFB"}, {"WAYLAND_DISPLAY", "wayland-qk-none"}, {"SAVERHOST_BACKEND", "sdl"}}, 2,
		"cannot open display \"wayland-qk-none\""},
	// SDL alone draws into no window someone else made.
	Choice{"ANamedOneThatCannotServe", {"run", "--root"},
		{{"DISPLAY", "XVFB"}, {"WAYLAND_DISPLAY", "wayland-qk-none"}, {"SAVERHOST_BACKEND", "sdl"}}, 2,
		"SAVERHOST_BACKEND=sdl: that back-end cannot serve this command here"},
	Choice{"ANamedOneWithoutItsDisplay", kWindow, {{"SAVERHOST_BACKEND", "x11"}}, 2,
		"SAVERHOST_BACKEND=x11: that back-end cannot serve this command here"},
	Choice{"ANameOfNone", kWindow, {{"DISPLAY", "XVFB"}, {"SAVERHOST_BACKEND", "directfb"}}, 2,
		"SAVERHOST_BACKEND=directfb: no such display back-end (wayland, x11, sdl)"},
	// An existing window takes X11 even where SDL alone would serve a window.
	Choice{"AnExistingWindowTakesX11", {"run", "--root", "--frames", "2"},
		{{"DISPLAY", "XVFB"}, {"WAYLAND_DISPLAY", "wayland-qk-none"}}, 0, ""}),
	[](const auto& info) { return std::string(info.param.name); });

}  // namespace
